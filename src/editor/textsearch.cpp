#include "editor/textsearch.h"

TTextMatcher::TTextMatcher(const QString& pattern, bool matchCase) : m_pattern(pattern), m_matchCase(matchCase) {
  if (!pattern.isEmpty()) m_matcher = TextMatcher::Literal(pattern, matchCase);
}

void TTextMatcher::ForEach(const char* text, std::size_t length,
                           const std::function<bool(std::size_t, std::size_t)>& found) const {
  if (!m_matcher || !text) return;
  // A text holding bytes that are not UTF-8 is searched between them instead of being
  // refused, and no call walks the whole text to check it.
  m_matcher->ForEachUtf8(QByteArrayView(text, qsizetype(length)),
                         [&](qsizetype start, qsizetype size) { return found(std::size_t(start), std::size_t(size)); });
}

std::size_t TTextMatcher::Count(const char* text, std::size_t length) const {
  std::size_t n = 0;
  ForEach(text, length, [&n](std::size_t, std::size_t) {
    ++n;
    return true;
  });
  return n;
}
