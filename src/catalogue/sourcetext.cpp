#include "catalogue/sourcetext.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <cstring>

#include "common/codepage.h"

namespace {

bool isAscii(QByteArrayView bytes) { return codepage::isAscii(bytes.data(), bytes.size()); }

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
  case Form::SingleByte: return codepage::decode1251(m_data, m_size);
  case Form::Utf8: return QString::fromUtf8(bytes());
  }
  return {};
}

QByteArray TSourceText::toUtf8() const {
  switch (m_form) {
  case Form::Utf16: return m_text.toUtf8();
  case Form::SingleByte: return m_canonical || isAscii(bytes()) ? bytes().toByteArray() : toString().toUtf8();
  // Invalid sequences become replacement characters, as the decoded text shows them.
  case Form::Utf8:
    return m_canonical || codepage::isValidUtf8(m_data, m_size) ? bytes().toByteArray() : toString().toUtf8();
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

bool FileDefinitionNeedsAlter(const QString& definition) {
  static const QRegularExpression head(QStringLiteral("^create\\s+(proc|procedure|function)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
  // The same line the editor turns: the first whose text starts with "create" where no
  // comment covers it.
  bool inComment = false;
  for (QStringView line : QStringView(definition).split(QLatin1Char('\n'))) {
    qsizetype start = 0;
    while (start < line.size() && line[start].isSpace()) ++start;
    if (!inComment && line.mid(start).startsWith(QLatin1String("create"), Qt::CaseInsensitive))
      return head.match(line.mid(start)).hasMatch();
    bool quoted = false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
      if (inComment) {
        if (line[i] == QLatin1Char('*') && line[i + 1] == QLatin1Char('/')) {
          inComment = false;
          ++i;
        }
        continue;
      }
      if (line[i] == QLatin1Char('\'')) quoted = !quoted;
      if (quoted) continue;
      if (line[i] == QLatin1Char('-') && line[i + 1] == QLatin1Char('-')) break;
      if (line[i] == QLatin1Char('/') && line[i + 1] == QLatin1Char('*')) {
        inComment = true;
        ++i;
      }
    }
  }
  return false;
}
