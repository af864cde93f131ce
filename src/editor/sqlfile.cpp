#include "editor/sqlfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <optional>

namespace sqlfile {
namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray LineSeparatorUtf8("\xE2\x80\xA8");

// The upper half of Windows-1251. 0x98 has no character there; it maps to U+0098 so that
// the byte survives a round trip.
constexpr char16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // А..я in order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439,
    0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

QString fromCp1251(const QByteArray& bytes) {
  QString s(bytes.size(), Qt::Uninitialized);
  QChar* out = s.data();
  for (unsigned char c : bytes) *out++ = c < 0x80 ? QChar(c) : QChar(Cp1251High[c - 0x80]);
  return s;
}

// Empty when some character has no byte in Windows-1251.
std::optional<QByteArray> toCp1251(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* p = out.data();
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      *p++ = char(u);
      continue;
    }
    const char16_t* hit = std::find(std::begin(Cp1251High), std::end(Cp1251High), u);
    if (hit == std::end(Cp1251High)) return std::nullopt;
    *p++ = char(0x80 + (hit - std::begin(Cp1251High)));
  }
  return out;
}

bool isSurrogateFree(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    else if (s[i].isSurrogate()) return false;
  }
  return true;
}

QString fromUtf16(const char* data, qsizetype size, bool bigEndian) {
  QString s(size / 2, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(s.data());
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  for (qsizetype i = 0; i < size / 2; ++i, in += 2)
    out[i] = bigEndian ? char16_t(in[0] << 8 | in[1]) : char16_t(in[1] << 8 | in[0]);
  return s;
}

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
  if ((style == LineBreak::Lf && !utf8.contains('\r')) || (style == LineBreak::Cr && !utf8.contains('\n')))
    return utf8;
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

bool isValidUtf8(const char* data, qsizetype size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* end = p + size;
  auto cont = [&](int n, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    if (end - p < n + 1 || p[1] < lo || p[1] > hi) return false;
    for (int k = 2; k <= n; ++k)
      if ((p[k] & 0xC0) != 0x80) return false;
    p += n + 1;
    return true;
  };
  while (p < end) {
    // Plain ASCII, eight bytes at a time.
    if (end - p >= 8) {
      quint64 word;
      std::memcpy(&word, p, 8);
      if (!(word & 0x8080808080808080ULL)) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    bool ok;
    if (c < 0x80) ok = (++p, true);
    else if (c >= 0xC2 && c <= 0xDF) ok = cont(1);
    else if (c == 0xE0) ok = cont(2, 0xA0, 0xBF);
    else if (c == 0xED) ok = cont(2, 0x80, 0x9F);  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) ok = cont(2);
    else if (c == 0xF0) ok = cont(3, 0x90, 0xBF);
    else if (c >= 0xF1 && c <= 0xF3) ok = cont(3);
    else if (c == 0xF4) ok = cont(3, 0x80, 0x8F);
    else ok = false;
    if (!ok) return false;
  }
  return true;
}

Text decode(const QByteArray& bytes) {
  Text t;
  if (bytes.startsWith(Utf8Mark)) {
    t.format.encoding = Encoding::Utf8Bom;
    t.utf8 = bytes.mid(3);
    if (!isValidUtf8(t.utf8.constData(), t.utf8.size()))
      throw Error(QStringLiteral("Файл помечен как UTF-8, но содержит байты, которые не являются текстом UTF-8."));
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool big = bytes[0] == '\xFE';
    t.format.encoding = big ? Encoding::Utf16BE : Encoding::Utf16LE;
    const QString text = fromUtf16(bytes.constData() + 2, bytes.size() - 2, big);
    if (bytes.size() % 2 != 0 || !isSurrogateFree(text))
      throw Error(QStringLiteral("Файл помечен как UTF-16, но его содержимое не является текстом UTF-16."));
    t.utf8 = text.toUtf8();
  } else if (isValidUtf8(bytes.constData(), bytes.size())) {
    t.format.encoding = Encoding::Utf8;
    t.utf8 = bytes;
  } else {
    t.format.encoding = Encoding::Windows1251;
    t.utf8 = fromCp1251(bytes).toUtf8();
  }
  // The editor ends its text at a NUL, and a save would then cut the file there.
  if (t.utf8.contains('\0'))
    throw Error(QStringLiteral("Файл содержит нулевые символы: это не текстовый файл."));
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
  case Encoding::Windows1251:
    if (auto bytes = toCp1251(QString::fromUtf8(lines))) return *bytes;
    format.encoding = Encoding::Utf8Bom;
    return Utf8Mark + lines;
  }
  return lines;
}

Text read(const QString& path) {
  auto fail = [&](const QString& why) {
    return Error(QStringLiteral("Не удалось открыть файл %1:\r\n%2").arg(displayPath(path), why));
  };
  const QFileInfo info(path);
  if (info.isDir()) throw fail(QStringLiteral("Это папка, а не файл."));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw fail(f.errorString());
  if (f.size() > MaxFileSize)
    throw fail(QStringLiteral("Файл слишком велик для редактора: %1 МБ (не более %2 МБ).")
                   .arg(f.size() >> 20)
                   .arg(MaxFileSize >> 20));
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) throw fail(f.errorString());
  try {
    return decode(bytes);
  } catch (const Error& e) {
    throw fail(e.message());
  }
}

void write(const QString& path, const QByteArray& utf8, Format& format) {
  Format out = format;
  const QByteArray bytes = encode(utf8, out);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw Error(QStringLiteral("Не удалось сохранить файл %1:\r\n%2").arg(displayPath(path), f.errorString()));
  format = out;
}

} // namespace sqlfile
