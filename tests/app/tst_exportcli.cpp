// tarvenix --connect ... --export OUT.xlsx FILE.sql: the real program, without a display, on
// the test PostgreSQL; the workbook read back by a real spreadsheet reader.
#include <QtTest>

#include "app/commandline.h"
#include "programrun.h"
#include "testenv.h"

using programrun::columnA;
using programrun::Result;

class TestExportCli : public QObject {
  Q_OBJECT

  QString m_db;

private slots:
  void initTestCase() { m_db = testenv::pgFreshDatabase("tvx_app_export"); }

  void parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("complete") << QStringList{"--connect", "DSN=x", "--export", "o.xlsx", "a.sql"} << "";
    QTest::newRow("export=") << QStringList{"--connect=DSN=x", "--export=o.xlsx", "a.sql"} << "";
    QTest::newRow("no connection") << QStringList{"--export", "o.xlsx", "a.sql"} << "--export needs --connect";
    QTest::newRow("no file") << QStringList{"--connect", "DSN=x", "--export", "o.xlsx"}
                             << "--export needs exactly one FILE.sql";
    QTest::newRow("two files") << QStringList{"--connect", "DSN=x", "--export", "o.xlsx", "a.sql", "b.sql"}
                               << "--export needs exactly one FILE.sql";
    QTest::newRow("no name") << QStringList{"--connect", "DSN=x", "a.sql", "--export"} << "--export needs a file name";
  }
  void parse() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const CommandLine cl = ParseCommandLine(QStringList{"tarvenix"} + args);
    QCOMPARE(cl.error, error);
    if (error.isEmpty()) QCOMPARE(cl.exportFile, "o.xlsx");
  }

  // The batch fails in its third statement: the first two result sets are written, then the
  // error as a red line; the exit code says it failed.
  void failingBatch() {
    const QString out = testenv::tempPath("report.xlsx");
    const QString sql =
        programrun::file("report.sql", "select 1 as a;\nselect 'два' as b;\nselect 1/0;\nselect 3 as c;\n");
    const Result r = programrun::run({"--connect", testenv::pgConnectionString(m_db), "--export", out, sql});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("division by zero"), qPrintable(r.err));
    QCOMPARE(columnA(out),
             QStringList({"-", "s a", "n 1", "-", "s b", "s два", "-", "s ERROR: division by zero (red)"}));
  }

  void goodBatch() {
    const QString out = testenv::tempPath("ok.xlsx");
    const QString sql = programrun::file("ok.sql", "do $$ begin raise notice 'hello'; end $$;\nselect 42 as n;\n");
    const Result r = programrun::run({"--connect", testenv::pgConnectionString(m_db), "--export", out, sql});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(columnA(out), QStringList({"-", "s NOTICE: hello", "-", "s n", "n 42"}));
  }

  void failures_data() {
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder cannot be written")
        << testenv::pgConnectionString("postgres") << "/proc/no-such-folder/out.xlsx"
        << "/proc/no-such-folder/out.xlsx";
    QTest::newRow("bad connection")
        << QString("Driver={%1};Database=%2").arg(testenv::SqliteDriver, "/proc/no-such-folder/x.db")
        << testenv::tempPath("never.xlsx") << "";
  }
  void failures() {
    QFETCH(QString, connection);
    QFETCH(QString, out);
    QFETCH(QString, reason);
    const QString sql = programrun::file("one.sql", "select 1 as a");
    const Result r = programrun::run({"--connect", connection, "--export", out, sql});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("tarvenix: ") && r.err.contains(reason), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(out));
  }

  // A workbook is never written over a pipe, also through a link (the export would wait for
  // a reader for good), and a FILE.sql that is a device is refused rather than read without
  // end.
  void specialFiles() {
    const QString pipe = testenv::tempPath("out.pipe"), link = testenv::tempPath("out-link.xlsx");
    QVERIFY(testenv::makeFifo(pipe));
    QVERIFY(QFile::link(pipe, link));
    const QString sql = programrun::file("one.sql", "select 1 as a");
    for (const QString& out : {pipe, link}) {
      const Result r = programrun::run({"--connect", testenv::pgConnectionString(m_db), "--export", out, sql});
      QCOMPARE(r.code, 1);
      QVERIFY2(r.err.contains("не обычный файл"), qPrintable(r.err));
      QVERIFY(testenv::isFifo(out));
    }
    const Result r = programrun::run(
        {"--connect", testenv::pgConnectionString(m_db), "--export", testenv::tempPath("x.xlsx"), "/dev/zero"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("не обычный файл"), qPrintable(r.err));
  }
};

TARVENIX_TEST_MAIN(TestExportCli)
#include "tst_exportcli.moc"
