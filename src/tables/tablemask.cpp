/*
 * Compiles a wildcard mask into a flat token list and matches names against it, both case-folded
 * and split into code points by folded(). Compile makes one AnyText per run of stars, AnyChar for
 * "?", a Set of ranges for a bracket group (negated after "!") and a Literal for any other code
 * point. Matches walks a name against the tokens, keeping one backtrack point at the last star.
 */
#include "tables/tablemask.h"

#include <QList>

namespace {

// Code points, so that a character beyond the 16-bit plane (an emoji) is one "?".
std::u32string folded(const QString& text) {
  std::u32string out;
  out.reserve(size_t(text.size()));
  for (char32_t c : text.toCaseFolded().toUcs4()) out.push_back(c);
  return out;
}

} // namespace

std::optional<TTableMask> TTableMask::Compile(const QString& mask, int* errorPosition) {
  const std::u32string m = folded(mask);
  TTableMask out;
  for (size_t i = 0; i < m.size(); ++i) {
    Token t;
    switch (m[i]) {
    case U'*':
      // Several stars in a row match what one does.
      if (!out.m_tokens.empty() && out.m_tokens.back().kind == Token::AnyText) continue;
      t.kind = Token::AnyText;
      break;
    case U'?': t.kind = Token::AnyChar; break;
    case U'[': {
      t.kind = Token::Set;
      size_t j = i + 1;
      // "!" negates only right after "["; anywhere else in the group it is a member.
      if (j < m.size() && m[j] == U'!') {
        t.negated = true;
        ++j;
      }
      bool closed = false;
      for (; j < m.size(); ++j) {
        if (m[j] == U']') {
          closed = true;
          break;
        }
        Range r{m[j], m[j]};
        // A "-" just before "]" stays a member: "[a-]" holds a and -, while "[a-c]" is one range.
        if (j + 2 < m.size() && m[j + 1] == U'-' && m[j + 2] != U']') {
          r.to = m[j + 2];
          j += 2;
        }
        t.ranges.push_back(r);
      }
      if (!closed) {
        // Counted in UTF-16 units of the mask as typed: "ab[" gives 4.
        if (errorPosition) *errorPosition = int(mask.size()) + 1;
        return std::nullopt;
      }
      // j is on the "]", so the loop's ++i steps past the group.
      i = j;
      break;
    }
    default: t.ch = m[i];
    }
    out.m_tokens.push_back(std::move(t));
  }
  return out;
}

QString TTableMask::ErrorText(const QString& mask, int position) {
  return QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask).arg(position);
}

bool TTableMask::Matches(const Token& token, char32_t c) const {
  switch (token.kind) {
  case Token::Literal: return token.ch == c;
  case Token::AnyChar: return true;
  case Token::Set: {
    bool in = false;
    for (const Range& r : token.ranges)
      if (c >= r.from && c <= r.to) in = true;
    return in != token.negated;
  }
  case Token::AnyText: break;
  }
  return false;
}

bool TTableMask::Matches(const QString& text) const {
  const std::u32string s = folded(text);
  // Greedy walk that goes back to the last star on a mismatch: linear in practice, never
  // exponential.
  size_t ti = 0, si = 0;
  size_t starToken = std::u32string::npos, starText = 0;
  while (si < s.size()) {
    if (ti < m_tokens.size() && m_tokens[ti].kind == Token::AnyText) {
      starToken = ti++;
      starText = si;
    } else if (ti < m_tokens.size() && Matches(m_tokens[ti], s[si])) {
      ++ti;
      ++si;
    } else if (starToken != std::u32string::npos) {
      // "a*b" on "axb": 'x' fails against b, so the star takes it and b is retried at the next
      // character.
      ti = starToken + 1;
      si = ++starText;
    } else {
      return false;
    }
  }
  while (ti < m_tokens.size() && m_tokens[ti].kind == Token::AnyText) ++ti;
  return ti == m_tokens.size();
}
