/*
 * Converts between a SQL file's bytes and the editor's UTF-8 text. decode chooses the encoding
 * from a mark or from the bytes' validity, and records the line-break style. encode applies a
 * Format back, first rejoining lines and then re-encoding. read and write add file access and turn
 * every failure into an Error whose message begins with the absolute path. write updates the
 * caller's Format only after the file has been committed.
 */
#include "editor/sqlfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/codepage.h"
#include "platform/regularfile.h"

namespace sqlfile {
namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray LineSeparatorUtf8("\xE2\x80\xA8");

// A high surrogate directly followed by a low one is skipped as a pair; any other surrogate unit,
// lone or out of order, makes the text invalid.
bool isSurrogateFree(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    else if (s[i].isSurrogate())
      return false;
  }
  return true;
}

// Takes size/2 units in the given byte order; an odd trailing byte is dropped here, and decode
// rejects that case afterwards by checking the size.
QString fromUtf16(const char* data, qsizetype size, bool bigEndian) {
  QString s(size / 2, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(s.data());
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  for (qsizetype i = 0; i < size / 2; ++i, in += 2)
    out[i] = bigEndian ? char16_t(in[0] << 8 | in[1]) : char16_t(in[1] << 8 | in[0]);
  return s;
}

// The buffer is sized exactly: 2 bytes for the mark plus 2 per unit, with each unit written high
// byte first only when bigEndian.
QByteArray toUtf16(const QString& s, bool bigEndian) {
  QByteArray out(2 + s.size() * 2, Qt::Uninitialized);
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  auto put = [&](char16_t u) {
    *p++ = bigEndian ? u >> 8 : u & 0xFF;
    *p++ = bigEndian ? u & 0xFF : u >> 8;
  };
  put(0xFEFF);
  for (QChar ch : s) put(ch.unicode());
  return out;
}

// Any line separator wins. Otherwise only CR gives Cr, only LF gives Lf, and both or neither (an
// empty or one-line text) give CrLf, so a mixed file is written back with CR LF.
LineBreak breakStyle(const QByteArray& utf8) {
  if (utf8.contains(LineSeparatorUtf8)) return LineBreak::LineSeparator;
  const bool cr = utf8.contains('\r'), lf = utf8.contains('\n');
  if (cr && !lf) return LineBreak::Cr;
  if (lf && !cr) return LineBreak::Lf;
  return LineBreak::CrLf;
}

QByteArray breakBytes(LineBreak style) {
  switch (style) {
  case LineBreak::Lf: return "\n";
  case LineBreak::Cr: return "\r";
  case LineBreak::LineSeparator: return LineSeparatorUtf8;
  case LineBreak::CrLf: break;
  }
  return "\r\n";
}

// Every CR LF, lone CR and lone LF of the editor's text becomes the file's own break.
QByteArray joinLines(const QByteArray& utf8, LineBreak style) {
  const QByteArray eol = breakBytes(style);
  // The usual case: the text already breaks its lines the file's way.
  if ((style == LineBreak::Lf && !utf8.contains('\r')) || (style == LineBreak::Cr && !utf8.contains('\n'))) return utf8;
  // Every break is rewritten, and a CR directly followed by LF counts as one break: "a\r\nb\rc" in
  // Lf style becomes "a\nb\nc". The reserve leaves room for breaks that grow.
  QByteArray out;
  out.reserve(utf8.size() + utf8.size() / 16);
  const char* p = utf8.constData();
  const char* end = p + utf8.size();
  while (p < end) {
    const char* brk = p;
    while (brk < end && *brk != '\r' && *brk != '\n') ++brk;
    out.append(p, brk - p);
    if (brk == end) break;
    out.append(eol);
    p = brk + ((brk[0] == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
  }
  return out;
}

QString displayPath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

Text decode(const QByteArray& bytes) {
  Text t;
  if (bytes.startsWith(Utf8Mark)) {
    t.format.encoding = Encoding::Utf8Bom;
    t.utf8 = bytes.mid(3);
    if (!codepage::isValidUtf8(t.utf8.constData(), t.utf8.size()))
      throw Error(QStringLiteral("Файл помечен как UTF-8, но содержит байты, которые не являются текстом UTF-8."));
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    // The two UTF-16 marks are the same two bytes in opposite order, so the first byte alone tells
    // them apart.
    const bool big = bytes[0] == '\xFE';
    t.format.encoding = big ? Encoding::Utf16BE : Encoding::Utf16LE;
    const QString text = fromUtf16(bytes.constData() + 2, bytes.size() - 2, big);
    if (bytes.size() % 2 != 0 || !isSurrogateFree(text))
      throw Error(QStringLiteral("Файл помечен как UTF-16, но его содержимое не является текстом UTF-16."));
    t.utf8 = text.toUtf8();
  } else if (codepage::isValidUtf8(bytes.constData(), bytes.size())) {
    t.format.encoding = Encoding::Utf8;
    t.utf8 = bytes;
  } else {
    t.format.encoding = Encoding::Windows1251;
    t.utf8 = codepage::decode1251(bytes.constData(), bytes.size()).toUtf8();
  }
  // The editor ends its text at a NUL, and a save would then cut the file there.
  if (t.utf8.contains('\0')) throw Error(QStringLiteral("Файл содержит нулевые символы: это не текстовый файл."));
  // The style is judged on the decoded text, so UTF-16 files are classed like UTF-8 ones. Line
  // separators are turned into LF for the editor, and encode turns them back.
  t.format.lineBreak = breakStyle(t.utf8);
  if (t.format.lineBreak == LineBreak::LineSeparator) t.utf8.replace(LineSeparatorUtf8, "\n");
  return t;
}

QByteArray encode(const QByteArray& utf8, Format& format) {
  const QByteArray lines = joinLines(utf8, format.lineBreak);
  switch (format.encoding) {
  case Encoding::Utf8: return lines;
  case Encoding::Utf8Bom: return Utf8Mark + lines;
  case Encoding::Utf16LE: return toUtf16(QString::fromUtf8(lines), false);
  case Encoding::Utf16BE: return toUtf16(QString::fromUtf8(lines), true);
  // When encode1251 cannot represent the text, the output switches to UTF-8 with a mark, and
  // format is changed to say so.
  case Encoding::Windows1251:
    if (auto bytes = codepage::encode1251(QString::fromUtf8(lines))) return *bytes;
    format.encoding = Encoding::Utf8Bom;
    return Utf8Mark + lines;
  }
  return lines;
}

Text read(const QString& path) {
  auto fail = [&](const QString& why) {
    return Error(QStringLiteral("Не удалось открыть файл %1:\r\n%2").arg(displayPath(path), why));
  };
  QString why;
  const std::optional<QByteArray> bytes = platform::readRegularFile(path, MaxFileSize, why);
  if (!bytes) throw fail(why);
  try {
    return decode(*bytes);
  } catch (const Error& e) {
    throw fail(e.message());
  }
}

void write(const QString& path, const QByteArray& utf8, Format& format) {
  auto fail = [&](const QString& why) {
    return Error(QStringLiteral("Не удалось сохранить файл %1:\r\n%2").arg(displayPath(path), why));
  };
  QString why;
  if (!platform::checkSaveTarget(path, why)) throw fail(why);
  // encode works on a copy, so a failed save leaves the caller's format as it was; a fallback to
  // UTF-8 with a mark is copied back only after the commit.
  Format out = format;
  const QByteArray bytes = encode(utf8, out);
  QSaveFile f(path);
  // A short write also counts as a failure; until commit succeeds, the file at path is not
  // replaced.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) throw fail(f.errorString());
  format = out;
}

} // namespace sqlfile
