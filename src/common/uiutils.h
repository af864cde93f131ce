#pragma once
// Small pieces every window builds its menus from.
#include <QString>

class QAction;
class QMenu;

// A menu item with an object name, so that tests and the code find it by name.
QAction* makeItem(QMenu* menu, const char* name, const QString& caption);
