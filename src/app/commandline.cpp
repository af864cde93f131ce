#include "app/commandline.h"

QString Usage() {
  return QStringLiteral(
      "Usage: tarvenix [options]\n"
      "\n"
      "Options:\n"
      "  --connect \"<ODBC connection string>\"  connect at start-up and load the catalogue\n"
      "  --screenshot FILE                     save an image of the main window once it is\n"
      "                                        shown, then exit (for machines without a screen)\n"
      "  --help                                show this text\n");
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine cl;
  auto fail = [&](const QString& message) {
    cl.action = CommandLine::Action::Error;
    cl.error = message;
    return cl;
  };
  // arguments[0] is the program itself.
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    auto value = [&](QString& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      cl.action = CommandLine::Action::Help;
      return cl;
    }
    if (a == "--connect") {
      if (!value(cl.connectionString)) return fail(QStringLiteral("--connect needs a connection string"));
    } else if (a.startsWith("--connect=")) {
      cl.connectionString = a.mid(10);
    } else if (a == "--screenshot") {
      if (!value(cl.screenshot)) return fail(QStringLiteral("--screenshot needs a file name"));
    } else {
      return fail(QStringLiteral("unknown option: %1").arg(a));
    }
  }
  return cl;
}
