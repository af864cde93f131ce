#pragma once
#include <QIcon>

// Images of the main tool bar, by their number in the image list.
QIcon MainImage(int index);
