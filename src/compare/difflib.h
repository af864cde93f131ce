#pragma once
// The one place the diff library is called: libgit2's buffer diff, patience algorithm. Items
// (lines, or the tokens of a line) go in as views; what comes out is where the two sequences
// differ. No diff algorithm of our own.
#include <QByteArrayView>

#include <vector>

namespace difflib {

// Items [aStart, aStart + aCount) of the first sequence stand where the second has items
// [bStart, bStart + bCount); counted from 0. A count of 0 is a pure insertion or deletion
// before the item at start.
struct Hunk {
  int aStart = 0;
  int aCount = 0;
  int bStart = 0;
  int bCount = 0;
};

// The differences of a and b, in order. No item may hold a line feed.
std::vector<Hunk> Diff(const std::vector<QByteArrayView>& a, const std::vector<QByteArrayView>& b);

} // namespace difflib
