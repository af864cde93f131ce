/*
 * Lays windows out in a grid on one monitor. TileWindows takes the active monitor, gets one outer
 * rectangle per window from GridRects, gives each window its normal state and its rectangle, and
 * then raises them from last to first.
 */
#include "app/windowtiling.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "common/uiutils.h"

// Example with a 2×2 grid, a 1920×1040 work area and Offset 40: gaps is 76, width is (1920−8−76)/2
// = 918 and height is (1040−8−76)/2 = 478. Cell 3 (column 1, row 1) sits at Origin+(962, 522).
QList<QRect> GridRects(int Count, const QSize& WorkArea, const QPoint& Origin, int Offset) {
  QList<QRect> rects;
  const GridSize grid = CalcGrid(Count);
  // No columns means no cells, and no division by zero below.
  if (grid.Cols == 0) return rects;
  const int gaps = 2 * Offset - 4;
  const int width = std::max(1, (WorkArea.width() - 4 * grid.Cols - gaps) / grid.Cols);
  const int height = std::max(1, (WorkArea.height() - 4 * grid.Rows - gaps) / grid.Rows);
  for (int i = 0; i < Count; ++i) {
    const int c = i % grid.Cols, r = i / grid.Cols;
    rects << QRect(Origin + QPoint((width + 4) * c + Offset, (height + 4) * r + Offset), QSize(width, height));
  }
  return rects;
}

QScreen* ActiveScreen() {
  if (QWidget* active = QApplication::activeWindow())
    if (QScreen* s = active->screen()) return s;
  return QGuiApplication::primaryScreen();
}

bool CanPlaceWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void PlaceWindow(QWidget* Window, const QRect& Outer) {
  // The frame is the outer size minus the client size.
  const QSize frame = Window->frameGeometry().size() - Window->geometry().size();
  Window->resize(std::max(1, Outer.width() - frame.width()), std::max(1, Outer.height() - frame.height()));
  if (CanPlaceWindows()) Window->move(Outer.topLeft());
}

void TileWindows(const QList<QWidget*>& Windows) {
  if (Windows.isEmpty()) return;
  QScreen* screen = ActiveScreen();
  if (!screen) return;
  const QList<QRect> rects =
      GridRects(int(Windows.size()), screen->availableGeometry().size(), screen->virtualGeometry().topLeft(), 40);
  for (int i = 0; i < Windows.size(); ++i) {
    QWidget* w = Windows[i];
    // showNormal first, so a maximised or minimised window takes the new geometry.
    w->showNormal();
    PlaceWindow(w, rects[i]);
    w->show();
  }
  // Shown is not on top: windows behind the main window would stay there. The first one
  // comes up last, over the others, and takes the keys.
  for (qsizetype i = Windows.size() - 1; i >= 0; --i) Windows[i]->raise();
  // activateWindow() takes a window whose transient parent is active for active already.
  if (QWindow* window = Windows.first()->windowHandle()) window->requestActivate();
}
