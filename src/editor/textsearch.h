#pragma once
// The plain-text matcher behind the query window's search box: a literal pattern, with or
// without letter case, found in the editor's UTF-8 text without copying it. Matches never
// overlap: after a match the scan goes on behind it.
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

#include "common/textmatch.h"

class TTextMatcher {
public:
  TTextMatcher() = default;
  TTextMatcher(const QString& pattern, bool matchCase);

  bool IsEmpty() const { return !m_matcher; }
  QString Pattern() const { return m_pattern; }
  bool MatchCase() const { return m_matchCase; }

  // Calls found(start, length) with byte offsets into text for every match, in order, until
  // it returns false. The text need not end with a terminator.
  void ForEach(const char* text, std::size_t length,
               const std::function<bool(std::size_t start, std::size_t length)>& found) const;
  std::size_t Count(const char* text, std::size_t length) const;

private:
  QString m_pattern;
  bool m_matchCase = false;
  std::optional<TextMatcher> m_matcher;
};
