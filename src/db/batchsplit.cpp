/*
 * Walks the script once from left to right, skipping strings, quoted names, dollar quotes and
 * comments whole, so a semicolon inside them is never seen. It counts parentheses and, inside a
 * statement that creates a trigger or an atomic function, BEGIN/CASE ... END nesting; a semicolon
 * ends a statement only when both counts are zero. The first four words of each statement decide
 * whether it is such a block statement, and every count resets when a statement ends.
 */
#include "db/batchsplit.h"

namespace db {
namespace {

class Splitter {
public:
  Splitter(const QString& s, const SplitRules& r) : m_s(s), m_r(r), m_n(s.size()) {}

  QList<StatementRange> run() {
    while (m_i < m_n) {
      QChar c = m_s[m_i];
      // A semicolon inside parentheses or a block body belongs to the statement.
      if (c == u';' && m_parens == 0 && m_blockDepth == 0) {
        finishStatement(m_i);
        ++m_i;
        continue;
      }
      // Comments mark the start too, so a comment before a statement belongs to it; only code sets
      // m_hasCode, so comment-only pieces are dropped.
      if (!c.isSpace()) markText(m_i);
      if (c == u'-' && peek(1) == u'-') skipLineComment();
      else if (c == u'/' && peek(1) == u'*')
        skipBlockComment();
      else {
        if (!c.isSpace()) m_hasCode = true;
        scanCode(c);
      }
    }
    // Text after the last semicolon is the final statement.
    finishStatement(m_n);
    return m_out;
  }

private:
  QChar peek(qsizetype ahead) const { return m_i + ahead < m_n ? m_s[m_i + ahead] : QChar(); }

  // A digit starts a word, so "10abc" is read as one word and dropped as a number below.
  static bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.isDigit(); }
  // With dollar quotes on, "$" is part of a word, so "a$b" is one name and its "$" starts no
  // dollar quote.
  bool isWordChar(QChar c) const { return c.isLetterOrNumber() || c == u'_' || (m_r.dollarQuotes && c == u'$'); }

  void markText(qsizetype at) {
    if (m_first < 0) m_first = at;
  }

  void scanCode(QChar c) {
    if (c == u'\'') {
      skipQuoted(u'\'', false);
    } else if (c == u'"') {
      skipQuoted(u'"', false);
    } else if (m_r.bracketNames && c == u'`') {
      skipQuoted(u'`', false);
    } else if (m_r.bracketNames && c == u'[') {
      skipTo(u']');
    } else if (m_r.dollarQuotes && c == u'$') {
      skipDollar();
    } else if (isWordStart(c)) {
      scanWord();
    } else {
      if (c == u'(') ++m_parens;
      else if (c == u')' && m_parens > 0)
        --m_parens;
      ++m_i;
    }
  }

  void scanWord() {
    qsizetype start = m_i;
    while (m_i < m_n && isWordChar(m_s[m_i])) ++m_i;
    // Only short words can be keywords that matter here; longer ones need no copy.
    constexpr qsizetype longestKeyword = 9; // "temporary", "procedure"
    // A word longer than nine characters becomes "-", which matches no keyword checked below.
    QString word = m_i - start <= longestKeyword ? m_s.mid(start, m_i - start).toLower() : QStringLiteral("-");
    // E'...' is a string in which backslashes escape, so E'it\'s' ends at the last quote.
    if (m_r.escapeStrings && word == u"e" && m_i < m_n && m_s[m_i] == u'\'') {
      skipQuoted(u'\'', true);
      return;
    }
    // Numbers are neither kept as words nor counted.
    if (word[0].isDigit()) return;
    // Four words are enough for "create or replace function".
    if (m_words.size() < 4) m_words.append(word);
    // Nesting is counted only at parenthesis depth zero in a statement that has a block body.
    if (m_parens != 0 || !inBlockStatement()) return;
    // CASE counts only inside a body, so its END does not close the body early: in "create trigger
    // t ... begin select case when a then b end; end;" the depth goes 1, 2, 1, the inner semicolon
    // is passed over, then 0 and the last semicolon ends the statement.
    if (word == u"begin") ++m_blockDepth;
    else if (word == u"case" && m_blockDepth > 0)
      ++m_blockDepth;
    else if (word == u"end" && m_blockDepth > 0)
      --m_blockDepth;
  }

  bool inBlockStatement() const {
    auto word = [this](int i) { return i < m_words.size() ? m_words[i] : QString(); };
    if (word(0) != u"create") return false;
    switch (m_r.blocks) {
    case SplitRules::Blocks::None: return false;
    case SplitRules::Blocks::SqliteTrigger:
      // "create trigger", "create temp trigger" and "create temporary trigger" have bodies.
      return word(1) == u"trigger" || ((word(1) == u"temp" || word(1) == u"temporary") && word(2) == u"trigger");
    case SplitRules::Blocks::PostgresAtomic: {
      // "create or replace" shifts the kind word from the second to the fourth place.
      int k = word(1) == u"or" && word(2) == u"replace" ? 3 : 1;
      return word(k) == u"function" || word(k) == u"procedure";
    }
    }
    return false;
  }

  // A quoted text or name; the quote character doubled stands for itself.
  void skipQuoted(QChar quote, bool backslashEscapes) {
    // Steps over the opening quote; an unclosed text runs to the end of the script.
    ++m_i;
    while (m_i < m_n) {
      QChar c = m_s[m_i++];
      if (backslashEscapes && c == u'\\') {
        // The character after a backslash is skipped, whatever it is.
        ++m_i;
      } else if (c == quote) {
        // A doubled quote stays inside; a single one ends the text.
        if (m_i < m_n && m_s[m_i] == quote) ++m_i;
        else
          return;
      }
    }
  }

  // A bracketed name has no escapes; an unclosed one runs to the end.
  void skipTo(QChar end) {
    qsizetype at = m_s.indexOf(end, m_i + 1);
    m_i = at < 0 ? m_n : at + 1;
  }

  // $$ ... $$ or $tag$ ... $tag$; a $ that starts no such quote ($1) is plain text.
  void skipDollar() {
    // "$$" gives the tag "$$"; "$fn$" gives "$fn$"; "$1" stops at the digit and is plain text.
    qsizetype j = m_i + 1;
    if (j < m_n && (m_s[j].isLetter() || m_s[j] == u'_')) {
      while (j < m_n && (m_s[j].isLetterOrNumber() || m_s[j] == u'_')) ++j;
    }
    if (j >= m_n || m_s[j] != u'$') {
      ++m_i;
      return;
    }
    QString tag = m_s.mid(m_i, j - m_i + 1);
    // The body ends at the next copy of the same tag; without one it runs to the end.
    qsizetype end = m_s.indexOf(tag, j + 1);
    m_i = end < 0 ? m_n : end + tag.size();
  }

  void skipLineComment() {
    // The position is kept so that finishStatement can tell whether the statement ends inside this
    // comment.
    m_lineComment = m_i;
    qsizetype end = m_s.indexOf(u'\n', m_i);
    // Stops at the line break, not after it, so the break is scanned as white space.
    m_i = end < 0 ? m_n : end;
    m_lineCommentEnd = m_i;
  }

  void skipBlockComment() {
    int depth = 0;
    while (m_i < m_n) {
      if (m_s[m_i] == u'/' && peek(1) == u'*' && (depth == 0 || m_r.nestedComments)) {
        ++depth;
        m_i += 2;
      } else if (m_s[m_i] == u'*' && peek(1) == u'/') {
        m_i += 2;
        if (--depth == 0) break;
      } else {
        ++m_i;
      }
    }
  }

  void finishStatement(qsizetype end) {
    if (m_hasCode && m_first >= 0) {
      qsizetype last = end;
      while (last > m_first && m_s[last - 1].isSpace()) --last;
      // True when the last "--" comment starts inside the statement and reaches its end, as in a
      // script ending "select 1 -- note".
      const bool inComment = m_lineComment >= m_first && m_lineComment < last && last <= m_lineCommentEnd;
      m_out.append({m_first, last - m_first, inComment});
    }
    // Every count starts afresh for the next statement.
    m_first = -1;
    m_hasCode = false;
    m_parens = 0;
    m_blockDepth = 0;
    m_words.clear();
  }

  const QString& m_s;
  const SplitRules& m_r;
  const qsizetype m_n;
  qsizetype m_i = 0;
  qsizetype m_first = -1;
  qsizetype m_lineComment = -1, m_lineCommentEnd = -1; // the last "--" comment met
  bool m_hasCode = false;
  int m_parens = 0;
  int m_blockDepth = 0;
  QStringList m_words;
  QList<StatementRange> m_out;
};

} // namespace

QList<StatementRange> splitStatements(const QString& script, const SplitRules& rules) {
  return Splitter(script, rules).run();
}

QStringList splitStatementTexts(const QString& script, const SplitRules& rules) {
  QStringList out;
  for (const StatementRange& r : splitStatements(script, rules))
    out.append(script.mid(r.start, r.length) + (r.endsInLineComment ? QStringLiteral("\n") : QString()));
  return out;
}

} // namespace db
