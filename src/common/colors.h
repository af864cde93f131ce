#pragma once
// Colours as stored in the settings: a number 0x00BBGGRR, red in the low byte.
#include <QColor>

inline qint32 ColorToNumber(const QColor& c) { return qint32(c.red() | (c.green() << 8) | (c.blue() << 16)); }
inline QColor ColorFromNumber(qint32 n) { return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }
