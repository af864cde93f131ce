#pragma once
// Finding a text or a pattern in texts, the same engine for both: compiled once, then run
// over many texts (every source of the catalogue) straight on their UTF-16 storage.
//
// A pattern is a Perl-compatible regular expression: case-sensitive unless it says (?i),
// "^" and "$" at the ends of the whole text, "." not matching line breaks, and an empty match
// does not count. Texts may hold lone surrogates; they never make a match fail or crash.
// A plain text is found anywhere, without regard to case (Cyrillic and other scripts fold too).
// Both are compiled for UTF-16 and for UTF-8 texts, so that sources kept as bytes are matched
// without being decoded.
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class TextMatcher {
public:
  // Why a pattern cannot be used, or a match had to be given up (it backtracked beyond any
  // reasonable text's need): the engine's message.
  class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };

  // Throws Error for a pattern that does not compile.
  static TextMatcher Pattern(const QString& pattern);
  static TextMatcher Plain(const QString& text);
  // A literal text, with or without regard to case.
  static TextMatcher Literal(const QString& text, bool matchCase);

  TextMatcher(TextMatcher&&) noexcept;
  TextMatcher& operator=(TextMatcher&&) noexcept;
  ~TextMatcher();

  // Whether the text holds a (non-empty) match; throws Error when the match was given up.
  // One matcher serves one thread at a time (it keeps the match state); texts are only read.
  bool Matches(const QString& text) const;
  // The same for a text held as UTF-8 (ASCII included), matched where it lies.
  bool MatchesUtf8(QByteArrayView text) const;
  // Calls found(start, length), in bytes, for every match in a UTF-8 text, in order and not
  // overlapping, until it returns false; a match given up ends the walk.
  void ForEachUtf8(QByteArrayView text, const std::function<bool(qsizetype start, qsizetype length)>& found) const;

private:
  struct Compiled;
  explicit TextMatcher(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> m_compiled;
};
