#pragma once
// Small pieces every window builds its menus from.
#include <QString>

class QAction;
class QMenu;

// A menu item with an object name, so that tests and the code find it by name.
QAction* makeItem(QMenu* menu, const char* name, const QString& caption);

// Columns and rows of a grid that holds Count windows: as many columns as the square root
// of the count rounded up, and the rows they need; both 0 for no windows.
struct GridSize {
  int Cols = 0;
  int Rows = 0;
  bool operator==(const GridSize&) const = default;
};
GridSize CalcGrid(int Count);
