#pragma once
// Which top-level entries of the catalogue show: those of the chosen owner that, while the
// filter is on, hold its name text in their names and its code text in their sources.
#include <QString>

#include <optional>

#include "catalogue/prcinfo.h"
#include "common/textmatch.h"

class TFilterTest {
public:
  // owner empty: every owner. Throws TextMatcher::Error for a pattern that does not compile.
  TFilterTest(const TFilter& filter, const QString& owner);
  // Throws TextMatcher::Error when a pattern's match had to be given up.
  bool Passes(const TPrcInfo& entry) const;

private:
  QString m_owner;
  std::optional<TextMatcher> m_name;
  std::optional<TextMatcher> m_code;
};

// Sets every entry's Hidden flag by the test of filter and owner, split over the cores for a
// large catalogue (matching the sources is the whole cost of a filter). Throws TextMatcher::Error
// (the flags are then partly set).
void MarkHidden(const TPrcList& list, const TFilter& filter, const QString& owner);
