#include "catalogue/filter.h"

#include <vector>

#include "common/parallel.h"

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
  // Fewer entries than this are not worth a thread of their own.
  constexpr size_t kChunk = 1024;
  // Each thread has its own test: a matcher keeps its match state. All compile before any
  // thread starts, so a pattern error leaves every flag as it was.
  std::vector<TFilterTest> tests;
  const int workers = parallel::workerCount(list.size(), kChunk);
  tests.reserve(size_t(workers));
  for (int w = 0; w < workers; ++w) tests.emplace_back(filter, owner);
  parallel::forChunks(list.size(), kChunk, [&](int worker, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) list[i]->Hidden = !tests[size_t(worker)].Passes(*list[i]);
  });
}
