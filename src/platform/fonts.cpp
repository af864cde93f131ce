/*
 * Loads Tahoma from fixed font files when they exist, and otherwise maps it onto installed
 * families; the other classic faces are always mapped.
 */
#include "platform/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace platform {

void installFontSubstitutions() {
  bool haveTahoma = false;
  for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
    if (QFile::exists(QString::fromLatin1(file)))
      haveTahoma |= QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0;
  }
  if (!haveTahoma) QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Marlett", {"DejaVu Sans"});
}

} // namespace platform
