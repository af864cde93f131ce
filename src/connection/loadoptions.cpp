/*
 * Reads, writes and converts the five catalogue load options. ForEachOption pairs each field with
 * its setting, so FromSettings and Save go over the same names in the same order and cannot drift
 * apart.
 */
#include "connection/loadoptions.h"

#include "platform/settingkeys.h"

namespace {

namespace keys = platform::settingkeys;

// Each option beside its setting.
template <typename Options, typename F>
void ForEachOption(Options& o, F f) {
  f(keys::kLoadPrc, o.LoadPrc);
  f(keys::kLoadFun, o.LoadFun);
  f(keys::kLoadTable, o.LoadTable);
  f(keys::kLoadView, o.LoadView);
  f(keys::kLoadSys, o.LoadSys);
}

} // namespace

TLoadOptions TLoadOptions::FromSettings() {
  const auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  TLoadOptions o;
  ForEachOption(o, [&](const keys::Value<bool>& setting, bool& value) {
    // A setting that is not saved keeps the field's default; any nonzero saved integer reads as
    // true.
    if (const auto v = reg.readInt(key, setting.Name())) value = *v != 0;
  });
  return o;
}

void TLoadOptions::Save() const {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  // Each bool is written as the integer 0 or 1.
  ForEachOption(*this, [&](const keys::Value<bool>& setting, bool value) { reg.writeInt(key, setting.Name(), value); });
}

// Only the procedure, function and system options go into the catalogue kinds; LoadTable and
// LoadView do not.
db::CatalogueKinds TLoadOptions::Kinds() const {
  db::CatalogueKinds kinds;
  kinds.procedures = LoadPrc;
  kinds.functions = LoadFun;
  kinds.system = LoadSys;
  return kinds;
}
