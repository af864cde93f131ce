/*
 * Loads the three compare flags from the settings and saves them back, each stored as an integer
 * under the compare key. A value never saved reads as its default, and any nonzero value reads as
 * true.
 */
#include "compare/compareoptions.h"

#include "platform/settingkeys.h"

namespace keys = platform::settingkeys;

TCompareOptions TCompareOptions::FromSettings() {
  const auto& reg = platform::Settings::instance();
  auto flag = [&](const keys::Value<bool>& setting) {
    return reg.readInt(keys::compareKey(), setting.Name()).value_or(setting.fallback) != 0;
  };
  TCompareOptions o;
  o.IgnoreSpace = flag(keys::kIgnoreSpace);
  o.IgnoreEol = flag(keys::kIgnoreEol);
  o.IgnoreHeaderName = flag(keys::kIgnoreHeaderName);
  return o;
}

void TCompareOptions::Save() const {
  auto& reg = platform::Settings::instance();
  // All three writes are made while one Batch of the settings is alive.
  platform::Settings::Batch batch(reg);
  reg.writeInt(keys::compareKey(), keys::kIgnoreSpace.Name(), IgnoreSpace ? 1 : 0);
  reg.writeInt(keys::compareKey(), keys::kIgnoreEol.Name(), IgnoreEol ? 1 : 0);
  reg.writeInt(keys::compareKey(), keys::kIgnoreHeaderName.Name(), IgnoreHeaderName ? 1 : 0);
}
