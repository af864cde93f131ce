#pragma once
// The order and the filter of a result grid, worked out over row numbers of its held set:
// the set itself is never copied and never changed. Sorting reads each row's key once into
// a compact array and sorts that, so a million rows cost about what sorting the bare values
// would.
#include <QCollator>

#include <vector>

#include "results/heldset.h"

namespace gridorder {

// Two numbers are equal when they differ by no more than 1E-12, or 1E-12 of the smaller
// magnitude: the same amount read as a float and as an exact number sorts as one value.
int CompareNumbers(double a, double b);

// The collator that orders texts: the user's locale, without regard to case.
QCollator TextCollator();

// Sorts order (row numbers of set, all of them, in the grid's current order) by column,
// stably: rows whose values compare equal keep their current order. Nulls come first in
// ascending order, last in descending; values that cannot be compared count as equal.
void SortRows(const THeldSet& set, int column, bool descending, std::vector<qint32>& order);

} // namespace gridorder
