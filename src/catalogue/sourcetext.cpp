#include "catalogue/sourcetext.h"

#include <QStringEncoder>

#include <cstring>

namespace {

// Windows-1251 from 0x80 up: the single-byte code page of Cyrillic Windows systems, where
// files with single-byte texts above ASCII would come from.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

bool isAscii(QByteArrayView bytes) { return QtPrivate::isAscii(QLatin1StringView(bytes)); }

TSourceText::Block copyOf(QByteArrayView bytes) {
  auto block = std::make_shared_for_overwrite<char[]>(size_t(bytes.size()));
  std::memcpy(block.get(), bytes.data(), size_t(bytes.size()));
  return block;
}

} // namespace

TSourceText::TSourceText(const QString& text) {
  const qsizetype n = text.size();
  if (n == 0) return;
  // Source is mostly ASCII: it is narrowed while it is checked, and a text that turns out
  // not to be costs a block thrown away.
  auto block = std::make_shared_for_overwrite<char[]>(size_t(n));
  if (narrowAscii(reinterpret_cast<const char16_t*>(text.utf16()), block.get(), n)) {
    Hold(Form::SingleByte, std::move(block), n);
    return;
  }
  block.reset();
  // A lone surrogate has no UTF-8 form; only UTF-16 keeps such a text as it is.
  QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  const QByteArray utf8 = encoder(text);
  if (!encoder.hasError() && utf8.size() < 2 * n) {
    Hold(Form::Utf8, copyOf(utf8), utf8.size());
    return;
  }
  m_text = text;
}

QString TSourceText::decodeSingleByte(const char* bytes, qsizetype size) {
  if (QtPrivate::isAscii(QLatin1StringView(bytes, size))) return QString::fromLatin1(bytes, size);
  QString out(size, Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    d[i] = b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80];
  }
  return out;
}

bool TSourceText::narrowAscii(const char16_t* __restrict from, char* __restrict to, qsizetype n) {
  char16_t bits = 0;
  for (qsizetype i = 0; i < n; ++i) {
    bits |= from[i];
    to[i] = char(from[i]);
  }
  return bits < 0x80;
}

void TSourceText::Hold(Form form, Block block, qsizetype size) {
  m_data = block.get();
  m_block = std::move(block);
  m_size = size;
  m_form = form;
  m_canonical = true;
}

QString TSourceText::toString() const {
  switch (m_form) {
  case Form::Utf16: return m_text;
  case Form::SingleByte: return decodeSingleByte(m_data, m_size);
  case Form::Utf8: return QString::fromUtf8(bytes());
  }
  return {};
}

QByteArray TSourceText::toUtf8() const {
  switch (m_form) {
  case Form::Utf16: return m_text.toUtf8();
  case Form::SingleByte:
    return m_canonical || isAscii(bytes()) ? bytes().toByteArray() : toString().toUtf8();
  // Invalid sequences become replacement characters, as the decoded text shows them.
  case Form::Utf8:
    return m_canonical || QtPrivate::isValidUtf8(bytes()) ? bytes().toByteArray() : toString().toUtf8();
  }
  return {};
}

QByteArrayView TSourceText::canonicalBytes() const {
  switch (m_form) {
  case Form::Utf16: return {};
  case Form::SingleByte: return m_canonical || isAscii(bytes()) ? bytes() : QByteArrayView();
  case Form::Utf8: return m_canonical ? bytes() : QByteArrayView();
  }
  return {};
}
