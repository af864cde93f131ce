#include "compare/compareoptions.h"

#include "platform/settings.h"

namespace {

platform::Settings::Key key() { return platform::programKey({QStringLiteral("Compare")}); }

} // namespace

TCompareOptions TCompareOptions::FromSettings() {
  const auto& reg = platform::Settings::instance();
  auto flag = [&](const char* name) { return reg.readInt(key(), QString::fromLatin1(name)).value_or(0) != 0; };
  TCompareOptions o;
  o.IgnoreSpace = flag("IgnoreSpace");
  o.IgnoreEol = flag("IgnoreEol");
  o.IgnoreHeaderName = flag("IgnoreHeaderName");
  return o;
}

void TCompareOptions::Save() const {
  auto& reg = platform::Settings::instance();
  platform::Settings::Batch batch(reg);
  reg.writeInt(key(), QStringLiteral("IgnoreSpace"), IgnoreSpace ? 1 : 0);
  reg.writeInt(key(), QStringLiteral("IgnoreEol"), IgnoreEol ? 1 : 0);
  reg.writeInt(key(), QStringLiteral("IgnoreHeaderName"), IgnoreHeaderName ? 1 : 0);
}
