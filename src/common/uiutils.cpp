#include "common/uiutils.h"

#include <QMenu>

QAction* makeItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

GridSize CalcGrid(int Count) {
  if (Count <= 0) return {};
  // Integer steps instead of a floating-point root, which may land just under a whole number.
  int cols = 1;
  while (cols * cols < Count) ++cols;
  return {cols, (Count + cols - 1) / cols};
}
