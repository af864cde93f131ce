#pragma once
// SQL files as the query windows read and write them. A byte-order mark names UTF-8 or
// UTF-16 (either byte order); a file without one is UTF-8 when its bytes are valid UTF-8,
// and Windows-1251 otherwise (files from Windows users of the tool). The kind of line break
// found is kept and used again when the file is written, as is the encoding, so an opened
// file is written back byte for byte unless its text changed.
//
// The editor holds UTF-8 whose lines end in CR, LF or CR LF; the functions here convert
// between that and the bytes on disk.
#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace sqlfile {

enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1251 };
enum class LineBreak { CrLf, Lf, Cr, LineSeparator }; // LineSeparator: U+2028

struct Format {
  // A window that never read a file writes UTF-8 without a mark, lines ending in CR LF.
  Encoding encoding = Encoding::Utf8;
  LineBreak lineBreak = LineBreak::CrLf;
  bool operator==(const Format&) const = default;
};

// A file that cannot be read or written; the message is the user's Russian sentence.
class Error : public std::runtime_error {
public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// The editor keeps a whole file in memory several times over while loading it; larger
// files are refused instead of exhausting the machine.
inline constexpr qint64 MaxFileSize = qint64(512) << 20;

struct Text {
  QByteArray utf8; // lines broken by CR, LF or CR LF; never holds a NUL
  Format format;
};

// Throws Error for bytes that would not come back unchanged from the editor: a mark whose
// encoding the bytes break, or NUL characters (binary files).
Text decode(const QByteArray& bytes);
// The editor's text as the bytes of a file in format. Windows-1251 cannot hold every
// character; a text that does not fit is written as UTF-8 with a mark instead, and format
// says so afterwards.
QByteArray encode(const QByteArray& utf8, Format& format);

Text read(const QString& path);
// Writes a temporary file beside path and renames it over path, so a failed save never
// leaves the user's file cut short.
void write(const QString& path, const QByteArray& utf8, Format& format);

} // namespace sqlfile
