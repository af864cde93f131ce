/*
 * Shows a run's elapsed time in one status bar panel. Start restarts the clock, shows it, and
 * repaints it every 100 ms with 1 as the decimals count. Stop acts only while ticking: it halts
 * the timer and shows the figure once more with 3.
 */
#include "editor/runclock.h"

#include "common/statuspanels.h"
#include "history/figures.h"

namespace {
constexpr int kTickMs = 100;
}

TRunClock::TRunClock(StatusPanels* bar, int panel, QObject* parent) : QObject(parent), m_bar(bar), m_panel(panel) {
  m_tick.setInterval(kTickMs);
  connect(&m_tick, &QTimer::timeout, this, [this] { Show(1); });
}

void TRunClock::Start() {
  m_clock.start();
  Show(1);
  m_tick.start();
}

void TRunClock::Stop() {
  if (!m_tick.isActive()) return;
  m_tick.stop();
  Show(3);
}

void TRunClock::Show(int decimals) {
  m_bar->setPanelText(m_panel, QStringLiteral("Время: %1").arg(history::SecondsText(m_clock.elapsed(), decimals)));
}
