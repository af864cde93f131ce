#include "catalogue/filter.h"

#include <exception>
#include <thread>

namespace {

std::optional<TextMatcher> matcherFor(const QString& text, bool regex) {
  if (text.isEmpty()) return std::nullopt;
  return regex ? TextMatcher::Pattern(text) : TextMatcher::Plain(text);
}

} // namespace

TFilterTest::TFilterTest(const TFilter& filter, const QString& owner) : m_owner(owner) {
  if (!filter.IsOn) return;
  m_name = matcherFor(filter.StrInName, filter.UseRegExpr);
  m_code = matcherFor(filter.StrInCode, filter.UseRegExpr);
}

bool TFilterTest::Passes(const TPrcInfo& entry) const {
  if (!m_owner.isEmpty() && entry.Owner != m_owner) return false;
  if (m_name && !m_name->Matches(entry.Name)) return false;
  if (!m_code) return true;
  // Most sources are kept as ASCII or UTF-8 bytes: matched where they lie, not decoded.
  const QByteArrayView bytes = entry.Definition.canonicalBytes();
  if (!bytes.isEmpty()) return m_code->MatchesUtf8(bytes);
  return m_code->Matches(entry.Definition.toString());
}

void MarkHidden(const TPrcList& list, const TFilter& filter, const QString& owner) {
  // Below this a second thread costs more than it saves.
  constexpr size_t kSplitFrom = 2000;
  auto mark = [&](const TFilterTest& test, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) list[i]->Hidden = !test.Passes(*list[i]);
  };
  // Each thread has its own test: a matcher keeps its match state. Both compile before any
  // thread starts, so a pattern error leaves every flag as it was.
  const TFilterTest first(filter, owner);
  const size_t half = list.size() >= kSplitFrom ? list.size() / 2 : list.size();
  if (half == list.size()) return mark(first, 0, half);
  const TFilterTest second(filter, owner);
  std::exception_ptr failure;
  std::thread aside([&] {
    try {
      mark(second, half, list.size());
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    mark(first, 0, half);
  } catch (...) {
    aside.join();
    throw;
  }
  aside.join();
  if (failure) std::rethrow_exception(failure);
}
