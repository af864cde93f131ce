#pragma once
// The differences of one object's two sources: both cut into lines, the runs of lines that
// differ (under the options), and within a run the changed characters of the lines that
// face each other. No widget: the compare window shows it, the command line prints it.
#include <QByteArray>

#include <vector>

#include "compare/difflib.h"
#include "compare/sourcelines.h"

class TSourceText;

class TObjectDiff {
public:
  // Either source may be missing (an added or removed object): it counts as empty.
  TObjectDiff(const TSourceText* a, const TSourceText* b, const TCompareOptions& options);

  TCompareOptions Options;
  TSourceLines A, B;
  std::vector<difflib::Hunk> Hunks;

  bool LooksBinary() const { return A.LooksBinary() || B.LooksBinary(); }

  // Changed bytes of a line, from the line's start.
  struct Span {
    int Line = 0;
    int Start = 0;
    int Length = 0;
  };
  // The changed characters of the lines of a run that face each other (the first line of
  // each side, the second, ...), appended to a and b. Blanks do not count when the options
  // overlook them. Lines without a counterpart, and very long ones, are changed as a whole
  // and give no spans.
  void ChangedSpans(const difflib::Hunk& hunk, std::vector<Span>& a, std::vector<Span>& b) const;
};

// The differences as a unified diff with context lines, headed "--- nameA" and
// "+++ nameB"; the lines as the sources hold them, line ends included. Empty when nothing
// differs.
QByteArray UnifiedDiff(const TObjectDiff& diff, const QByteArray& nameA, const QByteArray& nameB, int context = 3);
