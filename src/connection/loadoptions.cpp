#include "connection/loadoptions.h"

#include "platform/settings.h"

namespace {

// The one list of the option's setting names.
template <typename Options, typename F>
void ForEachOption(Options& o, F f) {
  f("LoadPrc", o.LoadPrc);
  f("LoadFun", o.LoadFun);
  f("LoadTable", o.LoadTable);
  f("LoadView", o.LoadView);
  f("LoadSys", o.LoadSys);
}

} // namespace

TLoadOptions TLoadOptions::FromSettings() {
  const auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  TLoadOptions o;
  ForEachOption(o, [&](const char* name, bool& value) {
    if (const auto v = reg.readInt(key, QString::fromLatin1(name))) value = *v != 0;
  });
  return o;
}

void TLoadOptions::Save() const {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  ForEachOption(*this, [&](const char* name, bool value) { reg.writeInt(key, QString::fromLatin1(name), value); });
}

db::CatalogueKinds TLoadOptions::Kinds() const {
  db::CatalogueKinds kinds;
  kinds.procedures = LoadPrc;
  kinds.functions = LoadFun;
  kinds.system = LoadSys;
  return kinds;
}
