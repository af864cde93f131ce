#pragma once
// Qt's own dialogs and buttons ("Save As", "Yes", "Select Color") in the program's language.

namespace platform {

// Installs Qt's Russian translation, whatever the user's locale: the program's own texts
// are Russian, and a dialog half in another language inside them reads as a fault. False
// when the translation files are not installed (the texts stay Qt's English then).
bool installQtTranslation();

} // namespace platform
