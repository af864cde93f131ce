/*
 * init makes a private temporary folder and points settings, caches, data and ODBC registrations
 * at it through the environment. tempDir and tempPath need that folder, so init must run first.
 * The other helpers build connection strings, run fixture SQL through the psql and sqlite3 shells,
 * read the SQL Server log, and make named pipes and pattern files.
 */
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include <sys/stat.h>

#include "platform/settings.h"

namespace testenv {
namespace {

// Created by init and deleted at exit, which removes the folder and everything in it.
QTemporaryDir* g_dir = nullptr;

QString odbcDriverPath(const char* file) {
  // The first of these folders that holds the file wins. With none, the bare file name goes into
  // odbcinst.ini.
  for (const char* dir :
       {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc", "/usr/local/lib/odbc"}) {
    QString p = QString::fromLatin1(dir) + "/" + file;
    if (QFile::exists(p)) return p;
  }
  return QString::fromLatin1(file);
}

void writeFile(const QString& path, const QString& text) {
  QFile f(path);
  // A file that cannot be written ends the whole test program, since later steps need it.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  f.write(text.toUtf8());
}

} // namespace

void init() {
  g_dir = new QTemporaryDir(QDir::tempPath() + "/tarvenix-test-XXXXXX");
  if (!g_dir->isValid()) qFatal("cannot create a temporary folder");
  std::atexit([] {
    delete g_dir;
    g_dir = nullptr;
  });

  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings, caches and everything else the program keeps per user go into the temp folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(tempPath("config")));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(tempPath("cache")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(tempPath("data")));
  platform::Settings::setDefaultFile(tempPath("config/Tarvenix/settings.json"));

  // Our own driver registrations, so no test depends on the machine's.
  QDir().mkpath(tempPath("odbc"));
  writeFile(tempPath("odbc/odbcinst.ini"),
            QStringLiteral("[%1]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver=%2\n\n"
                           "[%3]\nDescription=SQLite3 ODBC Driver\nDriver=%4\n\n"
                           "[%5]\nDescription=TDS driver (Sybase/MS SQL)\nDriver=%6\n")
                .arg(PgDriver, odbcDriverPath("psqlodbcw.so"), SqliteDriver, odbcDriverPath("libsqlite3odbc.so"),
                     TdsDriver, odbcDriverPath("libtdsodbc.so")));
  writeFile(tempPath("odbc/odbc.ini"),
            QStringLiteral("[%1]\nDescription=Tarvenix test PostgreSQL\nDriver=%2\nServername=%3\n"
                           "Port=%4\nDatabase=postgres\n")
                .arg(PgDataSource, PgDriver, pgHost())
                .arg(pgPort()));
  qputenv("ODBCSYSINI", QFile::encodeName(tempPath("odbc")));
  qputenv("ODBCINI", QFile::encodeName(tempPath("odbc/user-odbc.ini")));
  // An empty user file, so the user's own data sources play no part.
  writeFile(tempPath("odbc/user-odbc.ini"), QString());
}

QString tempDir() { return g_dir->path(); }
QString tempPath(const QString& name) { return g_dir->filePath(name); }

int pgPort() {
  bool ok = false;
  int port = qEnvironmentVariable("TARVENIX_TEST_PG_PORT").toInt(&ok);
  // Falls back to 54329 when the variable is unset or not a whole number, such as "abc".
  return ok ? port : 54329;
}

QString pgHost() { return QStringLiteral("127.0.0.1"); }

QString pgConnectionString(const QString& database) {
  return QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;Uid=postgres;Pwd=;BoolsAsChar=0")
      .arg(PgDriver, pgHost())
      .arg(pgPort())
      .arg(database);
}

static bool runTool(const QString& program, const QStringList& args, const QString& input) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted()) {
    qWarning() << "cannot start" << program;
    return false;
  }
  // The SQL goes in on standard input, and closing it lets the tool see the end of its input and
  // exit.
  p.write(input.toUtf8());
  p.closeWriteChannel();
  p.waitForFinished(120000);
  // A crash or nonzero exit gives false and logs the tool's error output; the caller decides what
  // follows.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning().noquote() << program << "failed:" << p.readAllStandardError();
    return false;
  }
  return true;
}

bool pgExec(const QString& sql, const QString& database) {
  // -qAt keeps psql quiet and its output bare. ON_ERROR_STOP=1 ends psql with a nonzero code at
  // the first failing statement, which runTool reports.
  return runTool(QStringLiteral("psql"),
                 {"-h", pgHost(), "-p", QString::number(pgPort()), "-U", "postgres", "-d", database, "-qAt", "-v",
                  "ON_ERROR_STOP=1"},
                 sql);
}

QString pgFreshDatabase(const QString& name) {
  // The quotes keep the name's case, and force drops the database even with sessions open. Neither
  // result is checked, so the name comes back either way.
  pgExec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(name));
  pgExec(QStringLiteral("create database \"%1\"").arg(name));
  return name;
}

QString sqliteConnectionString(const QString& file) {
  // The SQLite driver takes the file name as it stands: it does not undo ODBC braces.
  return QStringLiteral("Driver={%1};Database=%2").arg(SqliteDriver, file);
}

bool sqliteExec(const QString& file, const QString& sql) {
  // -bail stops sqlite3 at its first error with a nonzero code.
  return runTool(QStringLiteral("sqlite3"), {"-bail", file}, sql);
}

QString sqlServerConnectionString() { return qEnvironmentVariable("TARVENIX_TEST_SQLSERVER"); }

bool sqlServerIsStandin() { return !qEnvironmentVariableIsEmpty("TARVENIX_TEST_SQLSERVER_IS_STANDIN"); }

QString sqlServerLogTail(int lines) {
  QFile f(qEnvironmentVariable("TARVENIX_TEST_SQLSERVER_LOG"));
  if (!sqlServerIsStandin() || !f.open(QIODevice::ReadOnly)) return {};
  const qint64 size = f.size();
  // Only the last 64 KiB is read, so the first line kept may be cut. Of the pieces between
  // newlines, only the last lines pieces are joined back, or all of them if there are fewer.
  f.seek(qMax<qint64>(0, size - 64 * 1024));
  const QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  return all.mid(qMax<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

bool makeFifo(const QString& path) {
  // Any old entry at path is removed first, since mkfifo fails on an existing name.
  QFile::remove(path);
  return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool isFifo(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QString sourceDir() { return QStringLiteral(TARVENIX_SOURCE_DIR); }
QString scriptPath(const QString& name) { return sourceDir() + "/scripts/" + name; }

QByteArray writePatternFile(const QString& path, qint64 size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  QCryptographicHash md5(QCryptographicHash::Md5);
  QByteArray block(1 << 20, Qt::Uninitialized);
  // The state carries on from block to block instead of restarting. Its fixed start gives the same
  // bytes and md5 for the same size on every run.
  quint32 x = 2463534242u;
  for (qint64 left = size; left > 0; left -= block.size()) {
    for (char& c : block) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      c = char(x);
    }
    // The last block is cut to what is left: 2.5 MB writes 1 MB, 1 MB, then 0.5 MB. Size 0 writes
    // nothing and gives the md5 of no bytes.
    const QByteArrayView part(block.constData(), qMin<qint64>(left, block.size()));
    f.write(part.data(), part.size());
    md5.addData(part);
  }
  return md5.result().toHex();
}

QAction* action(const QObject* window, const char* name) {
  auto* a = window->findChild<QAction*>(QString::fromLatin1(name));
  // Ends the whole test program and names the missing command.
  if (!a) qFatal("the window has no command %s", name);
  return a;
}

} // namespace testenv
