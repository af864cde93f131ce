/*
 * Converts between Windows-1251 bytes and UTF-16 using a table of the 128 upper code points, and
 * checks byte and UTF-16 runs for ASCII or well-formed UTF-8. The checks read eight bytes at a
 * time through word() and test the high bits of every byte, or every code unit, with a single
 * mask. decode1251 uses this check to skip the table when a run has no high byte.
 */
#include "common/codepage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace codepage {
namespace {

// Windows-1251 from 0x80 up.
constexpr char16_t kHigh[128] = {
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

// memcpy rather than a pointer cast, since p may be unaligned or point at char16_t, and a cast
// would break alignment or aliasing rules.
quint64 word(const void* p) {
  quint64 w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

} // namespace

QString decode1251(const char* bytes, qsizetype size) {
  // Bytes below 0x80 mean the same in Latin-1, so no table lookup is needed.
  if (isAscii(bytes, size)) return QString::fromLatin1(bytes, size);
  // Each byte decodes to exactly one code unit, so out holds size units and is filled in place.
  QString out(size, Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    d[i] = b < 0x80 ? char16_t(b) : kHigh[b - 0x80];
  }
  return out;
}

std::optional<QByteArray> encode1251(QStringView text) {
  // Each character gives one byte, so the result has exactly text.size() bytes.
  QByteArray out(text.size(), Qt::Uninitialized);
  char* p = out.data();
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      *p++ = char(u);
      continue;
    }
    // A linear search of the 128 entries; the index found gives the byte, e.g. index 0 gives 0x80.
    const char16_t* hit = std::find(std::begin(kHigh), std::end(kHigh), u);
    // One character missing from the table makes the whole result empty rather than partial.
    if (hit == std::end(kHigh)) return std::nullopt;
    *p++ = char(0x80 + (hit - std::begin(kHigh)));
  }
  return out;
}

bool isAscii(const char* bytes, qsizetype size) {
  const char* p = bytes;
  const char* end = bytes + size;
  // Four words a step: one branch per 32 bytes.
  for (; end - p >= 32; p += 32)
    if ((word(p) | word(p + 8) | word(p + 16) | word(p + 24)) & 0x8080808080808080ULL) return false;
  // The rest goes eight bytes a step, then byte by byte: 45 bytes take one 32-byte step, one
  // 8-byte step and 5 single bytes.
  for (; end - p >= 8; p += 8)
    if (word(p) & 0x8080808080808080ULL) return false;
  unsigned char bits = 0;
  for (; p < end; ++p) bits |= static_cast<unsigned char>(*p);
  return bits < 0x80;
}

// The mask 0xFF80 in each 16-bit lane catches any unit above 0x7F; e.g. 0x00E9 has bit 0x80 set.
bool isAscii(QStringView text) {
  const char16_t* p = text.utf16();
  const char16_t* end = p + text.size();
  for (; end - p >= 16; p += 16)
    if ((word(p) | word(p + 4) | word(p + 8) | word(p + 12)) & 0xFF80FF80FF80FF80ULL) return false;
  for (; end - p >= 4; p += 4)
    if (word(p) & 0xFF80FF80FF80FF80ULL) return false;
  char16_t bits = 0;
  for (; p < end; ++p) bits |= *p;
  return bits < 0x80;
}

bool isValidUtf8(const char* bytes, qsizetype size) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const auto* end = p + size;
  auto cont = [&](int n, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    // n continuation bytes must follow. The second byte must lie in [lo, hi], which rejects
    // overlong forms after E0 and F0, surrogates after ED and values above U+10FFFF after F4. The
    // others must match 10xxxxxx.
    if (end - p < n + 1 || p[1] < lo || p[1] > hi) return false;
    for (int k = 2; k <= n; ++k)
      if ((p[k] & 0xC0) != 0x80) return false;
    p += n + 1;
    return true;
  };
  while (p < end) {
    // Plain ASCII, eight bytes at a time.
    if (end - p >= 8 && !(word(p) & 0x8080808080808080ULL)) {
      p += 8;
      continue;
    }
    const unsigned char c = *p;
    bool ok;
    if (c < 0x80) ok = (++p, true);
    else if (c >= 0xC2 && c <= 0xDF)
      ok = cont(1);
    else if (c == 0xE0)
      ok = cont(2, 0xA0, 0xBF);
    else if (c == 0xED)
      ok = cont(2, 0x80, 0x9F); // no surrogates
    else if (c >= 0xE1 && c <= 0xEF)
      ok = cont(2);
    else if (c == 0xF0)
      ok = cont(3, 0x90, 0xBF);
    else if (c >= 0xF1 && c <= 0xF3)
      ok = cont(3);
    else if (c == 0xF4)
      ok = cont(3, 0x80, 0x8F);
    else
      ok = false;
    // Stray continuation bytes 80..BF and the leads C0, C1 and F5..FF fail here.
    if (!ok) return false;
  }
  // Empty input counts as valid.
  return true;
}

} // namespace codepage
