#include "catalogue/filter.h"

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
