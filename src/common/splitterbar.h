#pragma once
// A thin horizontal bar between two stacked widgets of a vertical layout. Dragging it sets
// the height of the widget below; neither side gets smaller than MinSize. Unlike a
// QSplitter it holds no widgets, so it can be shown and hidden on its own, together with
// the panel under it.
#include <QWidget>

class TSplitterBar : public QWidget {
  Q_OBJECT
public:
  TSplitterBar(QWidget* above, QWidget* below, QWidget* parent);

  int MinSize = 38;

  // The height the widget below may take inside the given total of both sides.
  int ClampedHeight(int wanted) const;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

private:
  QWidget* m_above;
  QWidget* m_below;
  int m_pressY = 0;
  int m_pressHeight = 0;
};
