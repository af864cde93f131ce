#pragma once
// The tables window's name mask: file-name wildcards ("*" any text, "?" any one character,
// [a-c] or [!x] one character of or not of a set), letter case ignored. No widget, so that
// a unit test reaches it alone.
#include <QString>

#include <optional>
#include <vector>

class TTableMask {
public:
  // The mask, or nothing when it is invalid (a bracket never closed); errorPosition is then
  // the 1-based place where the closing bracket was looked for in vain: one past the end.
  static std::optional<TTableMask> Compile(const QString& mask, int* errorPosition = nullptr);
  // The error text of an invalid mask, as the application's error box shows it.
  static QString ErrorText(const QString& mask, int position);

  bool Matches(const QString& text) const;

private:
  struct Range {
    char32_t from, to;
  };
  struct Token {
    enum Kind { Literal, AnyChar, AnyText, Set } kind = Literal;
    char32_t ch = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };
  bool Matches(const Token& token, char32_t c) const;

  std::vector<Token> m_tokens;
};
