#pragma once
// A status bar made of fixed-width panels, numbered from the left, each showing a text or
// drawn by its owner; the last panel takes whatever width is left.
#include <QStatusBar>

#include <functional>
#include <vector>

class StatusPanels : public QStatusBar {
  Q_OBJECT
public:
  using Painter = std::function<void(QPainter&, const QRect& panelRect)>;

  StatusPanels(const std::vector<int>& widths, QWidget* parent = nullptr);

  int panelCount() const { return int(m_panels.size()); }
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);
  // The painter draws panel i; rectangles are in the status bar's coordinates.
  void setPanelPainter(int i, Painter painter);
  QRect panelRect(int i) const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  struct Panel {
    int width;
    QString text;
    Painter painter;
  };
  std::vector<Panel> m_panels;
};
