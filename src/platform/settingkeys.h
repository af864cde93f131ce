#pragma once
// Every key and value the program keeps in its settings store, with what a value stands for
// where the store holds none. The names are those of the users' files, spelled as the files
// spell them: renaming one loses what users saved under it.
#include <QString>

#include "platform/settings.h"

namespace platform::settingkeys {

// A value of a key, and what reading it gives where it is missing.
template <typename T>
struct Value {
  const char* name;
  T fallback;
  QString Name() const { return QString::fromLatin1(name); }
};

// Values of programKey().

// The query windows' look (the main window saves the docked window's on closing).
// Background as 0x00BBGGRR.
inline constexpr Value<qint32> kEditorColor{"EditorColor", 0x80FFFF};
inline constexpr Value<const char*> kEditorFontName{"EditorFontName", "Courier New"};
// Points; a value of 0 or less is left unused.
inline constexpr Value<qint32> kEditorFontSize{"EditorFontSize", 12};

// The connection dialog's last connection. Nothing stored: the dialog keeps its empty boxes.
inline constexpr Value<const char*> kProvider{"Provider", ""};
inline constexpr Value<const char*> kServer{"Server", ""};
inline constexpr Value<const char*> kDatabase{"Database", ""};
inline constexpr Value<const char*> kUser{"User", ""};
inline constexpr Value<bool> kWinAuth{"WinAuth", false};

// What a connection loads (0 or 1).
inline constexpr Value<bool> kLoadPrc{"LoadPrc", true};
inline constexpr Value<bool> kLoadFun{"LoadFun", true};
inline constexpr Value<bool> kLoadTable{"LoadTable", false};
inline constexpr Value<bool> kLoadView{"LoadView", false};
inline constexpr Value<bool> kLoadSys{"LoadSys", false};

// Subkeys of programKey().

// One subkey per server the connection dialog connected to (its name as ServerKey makes it),
// whose value names are the databases used there; the values are empty.
inline Settings::Key serversKey() { return programKey({QStringLiteral("Servers")}); }

// The catalogue's bookmarks: the value names are the bookmarked texts; the values are empty.
inline Settings::Key bookmarksKey() { return programKey({QStringLiteral("PrcNames")}); }

// The comparison's options (0 or 1).
inline Settings::Key compareKey() { return programKey({QStringLiteral("Compare")}); }
inline constexpr Value<bool> kIgnoreSpace{"IgnoreSpace", false};
inline constexpr Value<bool> kIgnoreEol{"IgnoreEol", false};
inline constexpr Value<bool> kIgnoreHeaderName{"IgnoreHeaderName", false};

} // namespace platform::settingkeys
