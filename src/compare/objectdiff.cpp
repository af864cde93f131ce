/*
 * Builds an object's diff in two stages. The line keys of both sources go through difflib to give
 * Hunks, and ChangedSpans then diffs the tokens of facing lines to find changed byte ranges.
 * UnifiedDiff turns the hunks, which carry no context, into unified diff text, merging nearby runs
 * and adding context lines.
 */
#include "compare/objectdiff.h"

#include <algorithm>

#include "catalogue/sourcetext.h"

namespace {

// Beyond this a line is marked changed as a whole: a line of a megabyte (a generated list of
// values) is no place to look for single characters.
constexpr qsizetype kLongestComparedLine = 20000;

struct Token {
  qsizetype start, length;
};

// Words (and runs of non-ASCII letters), runs of blanks, and every other character alone.
std::vector<Token> Tokens(QByteArrayView line) {
  std::vector<Token> out;
  for (qsizetype at = 0; at < line.size();) {
    qsizetype end = at + 1;
    // Word runs and blank runs are taken whole, and any other byte is a token on its own, so
    // "a+=b" gives a, +, = and b.
    if (IsWordByte(line[at]))
      while (end < line.size() && IsWordByte(line[end])) ++end;
    else if (IsBlankByte(line[at]))
      while (end < line.size() && IsBlankByte(line[end])) ++end;
    out.push_back({at, end - at});
    at = end;
  }
  return out;
}

void LineSpans(const TSourceLines& aLines, int aLine, const TSourceLines& bLines, int bLine, bool ignoreSpace,
               std::vector<TObjectDiff::Span>& a, std::vector<TObjectDiff::Span>& b) {
  const QByteArrayView x = aLines.LineText(aLine);
  const QByteArrayView y = bLines.LineText(bLine);
  // When a line is too long, no spans are given and the line counts as changed as a whole.
  if (x.size() > kLongestComparedLine || y.size() > kLongestComparedLine) return;
  // The tokens compared, and where each lies in its line.
  auto keep = [&](QByteArrayView line, std::vector<Token>& tokens, std::vector<QByteArrayView>& keys) {
    tokens = Tokens(line);
    // Blank tokens are dropped from the compared keys, so a change only in spacing makes no hunk.
    // The kept tokens keep their offsets in the line.
    if (ignoreSpace)
      tokens.erase(
          std::remove_if(tokens.begin(), tokens.end(), [&](const Token& t) { return IsBlankByte(line[t.start]); }),
          tokens.end());
    for (const Token& t : tokens) keys.push_back(line.sliced(t.start, t.length));
  };
  std::vector<Token> xt, yt;
  std::vector<QByteArrayView> xk, yk;
  keep(x, xt, xk);
  keep(y, yt, yk);
  auto add = [](std::vector<TObjectDiff::Span>& out, int line, const std::vector<Token>& tokens, int from, int count) {
    // A pure insertion gives no span on the side that has nothing.
    if (count == 0) return;
    const qsizetype start = tokens[size_t(from)].start;
    // A span runs from the first token's start to the last token's end, so it covers any dropped
    // blanks between them.
    const qsizetype end = tokens[size_t(from + count - 1)].start + tokens[size_t(from + count - 1)].length;
    out.push_back({line, int(start), int(end - start)});
  };
  for (const difflib::Hunk& h : difflib::Diff(xk, yk)) {
    add(a, aLine, xt, h.aStart, h.aCount);
    add(b, bLine, yt, h.bStart, h.bCount);
  }
}

} // namespace

// The hunks compare the lines' Keys as the options make them, not the raw text.
TObjectDiff::TObjectDiff(const TSourceText* a, const TSourceText* b, const TCompareOptions& options)
    : Options(options),
      A(a ? TSourceLines::Utf8Of(*a) : QByteArray(), options),
      B(b ? TSourceLines::Utf8Of(*b) : QByteArray(), options),
      Hunks(difflib::Diff(A.Keys, B.Keys)) {}

void TObjectDiff::ChangedSpans(const difflib::Hunk& hunk, std::vector<Span>& a, std::vector<Span>& b) const {
  // Lines face by position: with 3 lines removed and 2 added, the first two lines of each side are
  // paired, and the third removed line gets no span.
  const int facing = std::min(hunk.aCount, hunk.bCount);
  for (int i = 0; i < facing; ++i) LineSpans(A, hunk.aStart + i, B, hunk.bStart + i, Options.IgnoreSpace, a, b);
}

QByteArray UnifiedDiff(const TObjectDiff& diff, const QByteArray& nameA, const QByteArray& nameB, int context) {
  const std::vector<difflib::Hunk>& hunks = diff.Hunks;
  if (hunks.empty()) return {};
  QByteArray out;
  out.append("--- ").append(nameA).append('\n');
  out.append("+++ ").append(nameB).append('\n');
  // Each line is written with its own line end, and a last line without one gets the no-newline
  // marker.
  auto line = [&](char mark, const TSourceLines& lines, int i) {
    out.append(mark).append(lines.LineText(i));
    switch (lines.Lines[size_t(i)].End) {
    case TSourceLines::Eol::CrLf: out.append("\r\n"); break;
    case TSourceLines::Eol::Lf: out.append('\n'); break;
    case TSourceLines::Eol::None: out.append("\n\\ No newline at end of file\n"); break;
    }
  };
  auto range = [](int start, int count) {
    // A run of no lines is named by the line before it.
    QByteArray r = QByteArray::number(count == 0 ? start : start + 1);
    if (count != 1) r.append(',').append(QByteArray::number(count));
    return r;
  };
  const int aCount = diff.A.Count();
  for (size_t first = 0; first < hunks.size();) {
    // Runs closer than twice the context share one hunk.
    size_t last = first;
    while (last + 1 < hunks.size() && hunks[last + 1].aStart - (hunks[last].aStart + hunks[last].aCount) <= 2 * context)
      ++last;
    const int aFrom = std::max(0, hunks[first].aStart - context);
    const int aTo = std::min(aCount, hunks[last].aStart + hunks[last].aCount + context);
    // Outside the runs the two sides are line for line alike.
    const int bFrom = hunks[first].bStart - (hunks[first].aStart - aFrom);
    const int bTo = hunks[last].bStart + hunks[last].bCount + (aTo - hunks[last].aStart - hunks[last].aCount);
    out.append("@@ -").append(range(aFrom, aTo - aFrom)).append(" +").append(range(bFrom, bTo - bFrom)).append(" @@\n");
    int at = aFrom;
    for (size_t h = first; h <= last; ++h) {
      // Context lines, and the lines between merged runs, are printed from A.
      for (; at < hunks[h].aStart; ++at) line(' ', diff.A, at);
      for (int i = 0; i < hunks[h].aCount; ++i) line('-', diff.A, hunks[h].aStart + i);
      for (int i = 0; i < hunks[h].bCount; ++i) line('+', diff.B, hunks[h].bStart + i);
      at = hunks[h].aStart + hunks[h].aCount;
    }
    for (; at < aTo; ++at) line(' ', diff.A, at);
    first = last + 1;
  }
  return out;
}
