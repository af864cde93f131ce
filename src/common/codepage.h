#pragma once
// Byte encodings of text shared by the file formats: the Windows Cyrillic code page
// (Windows-1251), in which files and catalogue texts of Windows users of the tool arrive, and
// the checks that tell ASCII and UTF-8 apart from it. The checks run on every name and source
// text of an object list file, so they go a machine word at a time.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace codepage {

// Bytes below 0x80 as ASCII, the others as Windows-1251. 0x98 has no character there; it
// becomes U+0098, so that the byte survives a round trip.
QString decode1251(const char* bytes, qsizetype size);
// The Windows-1251 bytes of text; nothing when some character has no byte there.
std::optional<QByteArray> encode1251(QStringView text);

bool isAscii(const char* bytes, qsizetype size);
bool isAscii(QStringView text);
// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF, no sequence
// cut short.
bool isValidUtf8(const char* bytes, qsizetype size);

} // namespace codepage
