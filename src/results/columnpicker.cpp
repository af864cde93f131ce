/*
 * Lays the items out column by column in equal-width menu columns of ItemsPerColumn rows; ItemRect
 * maps an index to its cell for painting, and ItemAt maps a point back to an index for the mouse.
 * The hovered index drives the highlight, and a release over an item picks it: the enclosing menu
 * closes and Picked carries the grid column.
 */
#include "results/columnpicker.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kPadX = 20;
constexpr int kPadY = 6;
} // namespace

TColumnPicker::TColumnPicker(QList<Item> items, QWidget* parent) : QWidget(parent), m_items(std::move(items)) {
  // Move events then arrive without a pressed button, which the hover highlight needs.
  setMouseTracking(true);
}

// Ceiling division: 85 items give (85 + 39) / 40 = 3 menu columns.
int TColumnPicker::MenuColumns() const { return int((m_items.size() + ItemsPerColumn - 1) / ItemsPerColumn); }

int TColumnPicker::ItemHeight() const { return fontMetrics().height() + kPadY; }

// The widest caption plus padding on both sides, so every menu column has the same width.
int TColumnPicker::ColumnWidth() const {
  int width = 0;
  for (const Item& item : m_items) width = qMax(width, fontMetrics().horizontalAdvance(item.caption));
  return width + 2 * kPadX;
}

QSize TColumnPicker::sizeHint() const {
  // Fewer than 40 items give a single, shorter column.
  const int rows = int(qMin<qsizetype>(m_items.size(), ItemsPerColumn));
  return {MenuColumns() * ColumnWidth(), rows * ItemHeight()};
}

QRect TColumnPicker::ItemRect(int i) const {
  // Item 45 lies in column 1, row 5: x is one ColumnWidth, y is five ItemHeights.
  return {i / ItemsPerColumn * ColumnWidth(), i % ItemsPerColumn * ItemHeight(), ColumnWidth(), ItemHeight()};
}

int TColumnPicker::ItemAt(const QPoint& pos) const {
  if (pos.x() < 0 || pos.y() < 0) return -1;
  // A point in column 1, row 3 gives 40 + 3 = 43.
  const int i = pos.x() / ColumnWidth() * ItemsPerColumn + pos.y() / ItemHeight();
  // Rejects points below the last row and cells past the last item in the last column.
  return pos.y() / ItemHeight() < ItemsPerColumn && i < m_items.size() ? i : -1;
}

void TColumnPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < m_items.size(); ++i) {
    const QRect r = ItemRect(i);
    const bool hover = i == m_hover;
    if (hover) p.fillRect(r, palette().color(QPalette::Highlight));
    p.setPen(palette().color(hover ? QPalette::HighlightedText : QPalette::WindowText));
    p.drawText(r.adjusted(kPadX, 0, -kPadX, 0), Qt::AlignLeft | Qt::AlignVCenter, m_items[i].caption);
  }
}

void TColumnPicker::mouseMoveEvent(QMouseEvent* e) {
  const int i = ItemAt(e->position().toPoint());
  if (i != m_hover) {
    m_hover = i;
    update();
  }
}

void TColumnPicker::leaveEvent(QEvent*) {
  m_hover = -1;
  update();
}

void TColumnPicker::mouseReleaseEvent(QMouseEvent* e) {
  const int i = ItemAt(e->position().toPoint());
  if (i >= 0) Pick(i);
}

void TColumnPicker::Pick(int i) {
  // Bounds checked, as Pick is also called directly.
  if (i < 0 || i >= m_items.size()) return;
  // The menu closes as it does after a click on one of its own items.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      menu->close();
      break;
    }
  // Emitted after the menu is closed.
  emit Picked(m_items[i].column);
}
