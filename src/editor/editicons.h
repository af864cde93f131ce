#pragma once
#include <QIcon>

// Images of the query window's tool bar, by the name of the action they stand for; every
// window gets the same icon for a name.
QIcon EditImage(const QString& actionName);
