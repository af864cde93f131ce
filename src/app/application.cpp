#include "app/application.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "app/commandline.h"
#include "app/history.h"
#include "app/mainform.h"
#include "app/startkeys.h"
#include "catalogue/snapshot.h"
#include "common/userkeys.h"
#include "history/recorder.h"
#include "platform/fonts.h"
#include "platform/memory.h"
#include "platform/translation.h"
#include "platform/ui.h"

int RunTarvenix(int argc, char** argv) {
  // The options are read before the application object exists, so that --help and a wrong
  // option work on a machine without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine cl = ParseCommandLine(arguments);
  if (cl.action == CommandLine::Action::Help) {
    std::fputs(Usage().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (cl.action == CommandLine::Action::Error) {
    std::fprintf(stderr, "tarvenix: %s\n\n%s", cl.error.toLocal8Bit().constData(), Usage().toLocal8Bit().constData());
    return 2;
  }

  if (cl.history) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvenix"));
    return PrintHistory(cl.historyWords);
  }

  if (!cl.saveCatalogue.isEmpty()) {
    // No window: the application object only sets up the locale the drivers need.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvenix"));
    return SaveCatalogueSnapshot(cl.connectionString, cl.saveCatalogue);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvenix"));
  QApplication::setApplicationVersion(QStringLiteral(TARVENIX_VERSION));
  platform::installFontSubstitutions();
  platform::installQtTranslation();
  platform::boundProcessMemory();
  // An image taken at start-up is a run with nobody at the screen: a box (a missing file, a
  // failed connection) must not hold it.
  if (!cl.screenshot.isEmpty()) platform::setUi(&platform::headlessUi());
  // Read once; every window takes its section of it as it is made. It outlives the windows.
  TUserKeys keys = TUserKeys::Read(TUserKeys::DefaultPath(), KeySections());
  // Made before the main window and gone after it: the runs that end as the windows close
  // are stored too.
  const std::unique_ptr<history::Recorder> recorder = StartHistory();
  TMainForm mainForm(recorder.get());
  ShowHistoryFailures(*recorder, &mainForm);
  mainForm.show();
  UseUserKeys(mainForm, keys);

  // One after the other: a load serves events while it reads, and a second load started from
  // there would run inside the first.
  if (!cl.connectionString.isEmpty() || !cl.openFile.isEmpty())
    QTimer::singleShot(0, &mainForm, [&] {
      if (!cl.connectionString.isEmpty()) mainForm.ConnectWith(cl.connectionString);
      if (!cl.openFile.isEmpty()) mainForm.LoadFromFile(cl.openFile);
    });
  for (const QString& file : cl.sqlFiles) mainForm.OpenInQueryWindow(file);

  if (!cl.screenshot.isEmpty()) {
    // Let the connection and the first paints finish before taking the picture.
    QTimer::singleShot(1500, &mainForm, [&] {
      const bool saved = mainForm.grab().save(cl.screenshot);
      std::fprintf(saved ? stdout : stderr, saved ? "Screenshot: %s\n" : "tarvenix: cannot write %s\n",
                   cl.screenshot.toLocal8Bit().constData());
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return QApplication::exec();
}
