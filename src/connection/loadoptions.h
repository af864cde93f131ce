#pragma once
// What a connection loads besides itself: the kinds of catalogue entries and the tables
// window's lists. The connection dialog shows and saves them; a load without the dialog
// (the command line) reads the saved ones, so both agree on the setting names.
#include "db/dialect.h"
#include "platform/settingkeys.h"

struct TLoadOptions {
  bool LoadPrc = platform::settingkeys::kLoadPrc.fallback;
  bool LoadFun = platform::settingkeys::kLoadFun.fallback;
  bool LoadTable = platform::settingkeys::kLoadTable.fallback;
  bool LoadView = platform::settingkeys::kLoadView.fallback;
  bool LoadSys = platform::settingkeys::kLoadSys.fallback;

  // The saved options; the defaults above where nothing is saved.
  static TLoadOptions FromSettings();
  void Save() const;

  db::CatalogueKinds Kinds() const;
};
