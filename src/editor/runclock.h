#pragma once
// The run's elapsed time in a status bar panel: counting while the run goes on, the final
// figure once it ended (until the next run).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class StatusPanels;

class TRunClock : public QObject {
public:
  TRunClock(StatusPanels* bar, int panel, QObject* parent);
  void Start();
  void Stop();

private:
  void Show(int decimals);

  StatusPanels* const m_bar;
  const int m_panel;
  QElapsedTimer m_clock;
  QTimer m_tick;
};
