#include "common/textmatch.h"

// Both code unit widths in one place: the functions are named with their width.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

namespace {

// Backtracking steps one match may take. Real sources need a tiny fraction of it; a pattern
// that backtracks catastrophically ("(a+)+$" on a run of a's) reaches it in well under a
// second instead of holding the window for minutes.
constexpr uint32_t kMatchLimit = 5'000'000;

// Invalid UTF (a lone surrogate in a source) is matched around rather than refused.
constexpr uint32_t kUtf = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

QString messageOf(int code) {
  PCRE2_UCHAR16 buffer[256];
  const int length = pcre2_get_error_message_16(code, buffer, std::size(buffer));
  return length < 0 ? QStringLiteral("error %1").arg(code)
                    : QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

[[noreturn]] void compileFailed(int error, PCRE2_SIZE offset) {
  throw TextMatcher::Error(
      QStringLiteral("%1 (позиция %2)").arg(messageOf(error)).arg(qulonglong(offset) + 1).toStdString());
}

bool outcome(int rc) {
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  throw TextMatcher::Error(messageOf(rc).toStdString());
}

} // namespace

struct TextMatcher::Compiled {
  pcre2_code_16* code16 = nullptr;
  pcre2_match_context_16* context16 = nullptr;
  pcre2_match_data_16* data16 = nullptr;
  pcre2_code_8* code8 = nullptr;
  pcre2_match_context_8* context8 = nullptr;
  pcre2_match_data_8* data8 = nullptr;
  uint32_t matchOptions = 0;

  Compiled(const QString& text, uint32_t options) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code16 = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(text.constData()), PCRE2_SIZE(text.size()), options | kUtf,
                              &error, &offset, nullptr);
    if (!code16) compileFailed(error, offset);
    const QByteArray utf8 = text.toUtf8();
    code8 = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(utf8.constData()), PCRE2_SIZE(utf8.size()), options | kUtf,
                            &error, &offset, nullptr);
    if (!code8) compileFailed(error, offset);
    // Without the just-in-time compiler (not built for this processor) matching still works.
    pcre2_jit_compile_16(code16, PCRE2_JIT_COMPLETE);
    pcre2_jit_compile_8(code8, PCRE2_JIT_COMPLETE);
    context16 = pcre2_match_context_create_16(nullptr);
    pcre2_set_match_limit_16(context16, kMatchLimit);
    context8 = pcre2_match_context_create_8(nullptr);
    pcre2_set_match_limit_8(context8, kMatchLimit);
    data16 = pcre2_match_data_create_16(1, nullptr);
    data8 = pcre2_match_data_create_8(1, nullptr);
  }

  ~Compiled() {
    pcre2_match_data_free_16(data16);
    pcre2_match_context_free_16(context16);
    pcre2_code_free_16(code16);
    pcre2_match_data_free_8(data8);
    pcre2_match_context_free_8(context8);
    pcre2_code_free_8(code8);
  }
};

TextMatcher::TextMatcher(std::unique_ptr<Compiled> compiled) : m_compiled(std::move(compiled)) {}
TextMatcher::TextMatcher(TextMatcher&&) noexcept = default;
TextMatcher& TextMatcher::operator=(TextMatcher&&) noexcept = default;
TextMatcher::~TextMatcher() = default;

TextMatcher TextMatcher::Pattern(const QString& pattern) {
  auto c = std::make_unique<Compiled>(pattern, 0);
  c->matchOptions = PCRE2_NOTEMPTY;
  return TextMatcher(std::move(c));
}

TextMatcher TextMatcher::Plain(const QString& text) { return Literal(text, false); }

TextMatcher TextMatcher::Literal(const QString& text, bool matchCase) {
  return TextMatcher(std::make_unique<Compiled>(text, PCRE2_LITERAL | (matchCase ? 0 : PCRE2_CASELESS)));
}

bool TextMatcher::Matches(const QString& text) const {
  const Compiled& c = *m_compiled;
  return outcome(pcre2_match_16(c.code16, reinterpret_cast<PCRE2_SPTR16>(text.constData()), PCRE2_SIZE(text.size()), 0,
                                c.matchOptions, c.data16, c.context16));
}

bool TextMatcher::MatchesUtf8(QByteArrayView text) const {
  const Compiled& c = *m_compiled;
  return outcome(pcre2_match_8(c.code8, reinterpret_cast<PCRE2_SPTR8>(text.data()), PCRE2_SIZE(text.size()), 0,
                               c.matchOptions, c.data8, c.context8));
}

void TextMatcher::ForEachUtf8(QByteArrayView text,
                              const std::function<bool(qsizetype start, qsizetype length)>& found) const {
  const Compiled& c = *m_compiled;
  const auto subject = reinterpret_cast<PCRE2_SPTR8>(text.data());
  const auto length = PCRE2_SIZE(text.size());
  PCRE2_SIZE at = 0;
  while (at <= length) {
    if (pcre2_match_8(c.code8, subject, length, at, c.matchOptions, c.data8, c.context8) < 0) return;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_8(c.data8);
    if (!found(qsizetype(ov[0]), qsizetype(ov[1] - ov[0]))) return;
    // An empty match (a pattern may allow one) still moves the walk on.
    at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
}
