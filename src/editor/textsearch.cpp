#include "editor/textsearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

TTextMatcher::TTextMatcher(const QString& pattern, bool matchCase) : m_pattern(pattern), m_matchCase(matchCase) {
  if (pattern.isEmpty()) return;
  const QByteArray bytes = pattern.toUtf8();
  uint32_t options = PCRE2_LITERAL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (!matchCase) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes.constData()), PCRE2_SIZE(bytes.size()), options,
                                   &error, &offset, nullptr);
  if (!code) return;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  m_code = code;
  m_data = pcre2_match_data_create_from_pattern(code, nullptr);
}

TTextMatcher::~TTextMatcher() {
  pcre2_match_data_free(static_cast<pcre2_match_data*>(m_data));
  pcre2_code_free(static_cast<pcre2_code*>(m_code));
}

void TTextMatcher::ForEach(const char* text, std::size_t length,
                           const std::function<bool(std::size_t, std::size_t)>& found) const {
  if (!m_code || !text) return;
  auto* code = static_cast<pcre2_code*>(m_code);
  auto* data = static_cast<pcre2_match_data*>(m_data);
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
  // With PCRE2_MATCH_INVALID_UTF a text holding bytes that are not UTF-8 is searched
  // between them instead of being refused, and no call walks the whole text to check it.
  PCRE2_SIZE at = 0;
  while (at <= length) {
    const int rc = pcre2_match(code, subject, length, at, 0, data, nullptr);
    if (rc < 0) return;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    const PCRE2_SIZE start = ov[0], end = ov[1];
    if (!found(start, end - start)) return;
    // A literal is never empty, so every match moves the scan on.
    at = end > start ? end : start + 1;
  }
}

std::size_t TTextMatcher::Count(const char* text, std::size_t length) const {
  std::size_t n = 0;
  ForEach(text, length, [&n](std::size_t, std::size_t) {
    ++n;
    return true;
  });
  return n;
}
