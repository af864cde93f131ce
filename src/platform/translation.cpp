/*
 * Loads Qt's own Russian strings from Qt's translations folder and installs them, at most once per
 * run.
 */
#include "platform/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

bool installQtTranslation() {
  static QTranslator* translator = nullptr;
  if (translator) return true;
  // Parented to the application object, which deletes it; a failed load is deleted at once, so a
  // later call can try again.
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  translator = t;
  return true;
}

} // namespace platform
