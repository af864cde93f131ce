/*
 * Turns the program's arguments into a CommandLine record and starts the modes that run without a
 * window. ParseCommandLine walks the arguments once, filling fields from options and bare file
 * names. It then checks which options need others and reports the first that fails.
 * RunExportCommand and RunCompareCommands each parse the arguments again and return -1 when the
 * line is not theirs, so a caller can try them in turn. Otherwise they create a QCoreApplication
 * and hand over to the batch export, the diff or the source saver.
 */
#include "app/commandline.h"

#include <QCoreApplication>

#include <cstdio>

#include "compare/comparecli.h"
#include "editor/sqlfile.h"
#include "results/batchexport.h"

QString Usage() {
  return QStringLiteral(
      "Usage: tarvenix [options] [FILE.sql...]\n"
      "\n"
      "Each FILE.sql opens in a query window of its own.\n"
      "\n"
      "Options:\n"
      "  --connect \"<ODBC connection string>\"  connect at start-up and load the catalogue\n"
      "  --screenshot FILE                     save an image of the main window once it is\n"
      "                                        shown, then exit (for machines without a screen)\n"
      "  FILE.dbl, --open FILE.dbl             load an object list file at start-up\n"
      "  --save-catalogue FILE.dbl             with --connect: write the catalogue to FILE.dbl\n"
      "                                        without a window and exit (0, or 1 on error)\n"
      "  --export OUT.xlsx FILE.sql            with --connect: run the batch of FILE.sql without a\n"
      "                                        window and write its messages and result sets to\n"
      "                                        the workbook OUT.xlsx; exit 0, or 1 with the reason\n"
      "                                        on standard error (what came before a failed\n"
      "                                        statement is written, the error as a red line)\n"
      "  --history [WORDS...]                  print the recorded runs whose text holds every word\n"
      "                                        (as a word or its start), newest first, one a line,\n"
      "                                        tab-separated: start, elapsed ms, server, database,\n"
      "                                        login, outcome, rows, statements, text (tab, line\n"
      "                                        break and backslash written as \\t \\n \\\\)\n"
      "  --diff A.dbl B.dbl                    compare two object list files without a window:\n"
      "                                        the objects added, removed and changed, then a\n"
      "                                        unified diff of each; exit 0 when nothing differs,\n"
      "                                        1 when something does, 2 on an error\n"
      "  --diff A.dbl                          with --connect: the same, the file against the\n"
      "                                        database\n"
      "  --save-sources DIR                    with --connect or FILE.dbl: write each object's\n"
      "                                        source to DIR/owner.name.sql without a window,\n"
      "                                        removing the .sql files of objects no longer there;\n"
      "                                        exit 0 when DIR already held them, 1 when files\n"
      "                                        changed, 2 on an error\n"
      "  --help                                show this text\n");
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine cl;
  // Marks the record as an error, stores the message and returns a copy. Callers write "return
  // fail(...)", which ends the parse at the first problem.
  auto fail = [&](const QString& message) {
    cl.action = CommandLine::Action::Error;
    cl.error = message;
    return cl;
  };
  // arguments[0] is the program itself.
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // Copies the next argument into the field and moves i past it; it returns false only when the
    // option is the last argument. The next argument is taken even if it starts with "-":
    // "--connect --help" sets the connection string to "--help".
    auto value = [&](QString& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    // Help returns at once and skips the checks after the loop, so "--help --bogus" prints the
    // usage. An unknown option before it, as in "--bogus --help", fails first.
    if (a == "--help" || a == "-h") {
      cl.action = CommandLine::Action::Help;
      return cl;
    }
    if (a == "--connect") {
      if (!value(cl.connectionString)) return fail(QStringLiteral("--connect needs a connection string"));
    } else if (a.startsWith("--connect=")) {
      // mid drops the ten characters of "--connect=". The other "=" forms cut 7, 17, 9 and 15, the
      // lengths of their prefixes. An empty value after "=" leaves the field empty, which the
      // later checks treat as the option not given.
      cl.connectionString = a.mid(10);
    } else if (a == "--screenshot") {
      if (!value(cl.screenshot)) return fail(QStringLiteral("--screenshot needs a file name"));
    } else if (a == "--open") {
      if (!value(cl.openFile)) return fail(QStringLiteral("--open needs a file name"));
    } else if (a.startsWith("--open=")) {
      cl.openFile = a.mid(7);
    } else if (a == "--save-catalogue") {
      if (!value(cl.saveCatalogue)) return fail(QStringLiteral("--save-catalogue needs a file name"));
    } else if (a.startsWith("--save-catalogue=")) {
      cl.saveCatalogue = a.mid(17);
    } else if (a == "--export") {
      if (!value(cl.exportFile)) return fail(QStringLiteral("--export needs a file name"));
    } else if (a.startsWith("--export=")) {
      cl.exportFile = a.mid(9);
    } else if (a == "--history") {
      // Everything after it is words to look for, even what looks like an option.
      cl.history = true;
      // Takes every remaining argument as a word and stops the loop; the checks after the loop
      // still run.
      cl.historyWords = arguments.mid(i + 1);
      break;
    } else if (a == "--diff") {
      // The second file is taken only when the next argument does not start with "-". In "--diff
      // a.dbl --connect X", only a.dbl is read here.
      if (!value(cl.diffA)) return fail(QStringLiteral("--diff needs a file name"));
      // The second file is optional: without it the first is compared with --connect.
      if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-'))) cl.diffB = arguments[++i];
    } else if (a == "--save-sources") {
      if (!value(cl.saveSources)) return fail(QStringLiteral("--save-sources needs a folder"));
    } else if (a.startsWith("--save-sources=")) {
      cl.saveSources = a.mid(15);
    } else if (!a.startsWith("-") && a.endsWith(QLatin1String(".dbl"), Qt::CaseInsensitive)) {
      if (!cl.openFile.isEmpty()) return fail(QStringLiteral("unexpected argument: %1").arg(a));
      cl.openFile = a;
    } else if (!a.startsWith(QLatin1Char('-'))) {
      // Any other file is SQL for a query window.
      cl.sqlFiles << a;
    } else {
      // Anything else starting with "-", a lone "-" included, is an unknown option.
      return fail(QStringLiteral("unknown option: %1").arg(a));
    }
  }
  // The dependency checks run in this order, and the first that fails is the one reported.
  if (!cl.saveCatalogue.isEmpty() && cl.connectionString.isEmpty())
    return fail(QStringLiteral("--save-catalogue needs --connect"));
  if (!cl.exportFile.isEmpty()) {
    if (cl.connectionString.isEmpty()) return fail(QStringLiteral("--export needs --connect"));
    // "--export out.xlsx a.sql b.sql" fails here, as does a line with no .sql file.
    if (cl.sqlFiles.size() != 1) return fail(QStringLiteral("--export needs exactly one FILE.sql"));
  }
  if (!cl.diffA.isEmpty()) {
    if (cl.diffB.isEmpty() && cl.connectionString.isEmpty())
      return fail(QStringLiteral("--diff needs a second file or --connect"));
    if (!cl.diffB.isEmpty() && !cl.connectionString.isEmpty())
      return fail(QStringLiteral("--diff compares two files, or one file with --connect"));
    if (!cl.saveSources.isEmpty()) return fail(QStringLiteral("--diff and --save-sources go one at a time"));
  }
  // The comparison is true when both sources are empty or both are given, so exactly one of
  // --connect and a .dbl must be present.
  if (!cl.saveSources.isEmpty() && cl.connectionString.isEmpty() == cl.openFile.isEmpty())
    return fail(QStringLiteral("--save-sources needs either --connect or FILE.dbl"));
  return cl;
}

int RunExportCommand(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine cl = ParseCommandLine(arguments);
  // Also returns -1 for Help and Error, leaving the caller's own parse to print them.
  if (cl.action != CommandLine::Action::Run || cl.exportFile.isEmpty()) return -1;
  // No window: the application object only sets up the locale the drivers need and serves
  // the worker's steps.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tarvenix"));
  QString sql;
  // A failed read surfaces as an exception; its message goes to standard error and the exit code
  // is 1.
  try {
    sql = QString::fromUtf8(sqlfile::read(cl.sqlFiles.first()).utf8);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvenix: %s\n", e.what());
    return 1;
  }
  return ExportBatch(cl.connectionString, sql, cl.exportFile);
}

int RunCompareCommands(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine cl = ParseCommandLine(arguments);
  // Returns -1 unless --diff or --save-sources was given.
  if (cl.action != CommandLine::Action::Run || (cl.diffA.isEmpty() && cl.saveSources.isEmpty())) return -1;
  // No window: the application object only sets up the locale the drivers need.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tarvenix"));
  // At most one of the two can be set, because the parse rejects --diff together with
  // --save-sources.
  if (!cl.diffA.isEmpty()) return RunDiffCommand(cl.connectionString, cl.diffA, cl.diffB, stdout, stderr);
  // Here the objects come from either the connection or the .dbl file, and the parse guarantees
  // exactly one.
  return RunSaveSourcesCommand(cl.connectionString, cl.openFile, cl.saveSources, stdout, stderr);
}
