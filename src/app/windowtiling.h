#pragma once
// Laying query windows or their previews out in a grid over the work area of one monitor.
#include <QList>
#include <QRect>

class QScreen;
class QWidget;

// The outer rectangles of Count cells laid row by row, left to right, 4 pixels apart, the
// first one Offset pixels from the desktop's top-left corner (Origin), the last ones leaving
// Offset − 4 pixels of the work area's size free. A work area too small for them gives cells
// of at least one pixel.
QList<QRect> GridRects(int Count, const QSize& WorkArea, const QPoint& Origin, int Offset);

// The monitor of the application's active window, or the primary one.
QScreen* ActiveScreen();

// Whether the window system lets a program place its windows (Wayland does not).
bool CanPlaceWindows();

// Gives a top-level window the outer rectangle: its frame, where the window system has one,
// is taken off the size. Where windows cannot be placed, only the size is set.
void PlaceWindow(QWidget* Window, const QRect& Outer);

// Sets every window to its normal state and tiles them over the active monitor, the first
// one 40 pixels from the desktop's corner, and brings them to the front, the first one on
// top and active; nothing for no windows.
void TileWindows(const QList<QWidget*>& Windows);
