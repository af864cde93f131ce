/*
 * Resizes the widget below by dragging: a press notes the pointer's screen y and that widget's
 * height, and each move with the left button held sets a new height from the two.
 */
#include "common/splitterbar.h"

#include <QMouseEvent>

TSplitterBar::TSplitterBar(QWidget* above, QWidget* below, QWidget* parent)
    : QWidget(parent), m_above(above), m_below(below) {
  setFixedHeight(3);
  setCursor(Qt::SplitVCursor);
}

int TSplitterBar::ClampedHeight(int wanted) const {
  const int both = m_above->height() + m_below->height();
  // Keeps both sides at least MinSize: with 300 pixels between them, a wanted 280 becomes 262.
  return qMax(MinSize, qMin(wanted, both - MinSize));
}

void TSplitterBar::mousePressEvent(QMouseEvent* e) {
  m_pressY = e->globalPosition().toPoint().y();
  m_pressHeight = m_below->height();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  // Live: the panels follow the mouse while it moves.
  m_below->setFixedHeight(ClampedHeight(m_pressHeight - (e->globalPosition().toPoint().y() - m_pressY)));
}
