// tarvenix --diff and --save-sources: the real program without a display, on object list
// files it wrote itself and on the test PostgreSQL.
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

#include "app/commandline.h"
#include "catalogue/objectlist.h"
#include "compare/compareoptions.h"
#include "dblfile.h"
#include "programrun.h"
#include "testenv.h"

namespace {

using programrun::Result;
using programrun::run;

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a later
// contains() check fails on a visible value instead of on an empty array.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each case runs the real program as a separate process through run and checks its exit code,
// standard output and standard error.
class TestCompareCli : public QObject {
  Q_OBJECT

private slots:
  // Saves default compare options before every case: the program reads its options from the
  // settings, and diffFiles turns on IgnoreSpace and IgnoreHeaderName, which would otherwise carry
  // over into the next case.
  void init() { TCompareOptions().Save(); }

  // Each row is an argument list and the exact error expected, empty when it is accepted. --diff
  // takes two files, or one file with --connect. --save-sources takes exactly one of --connect or
  // a file.
  void parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("two files") << QStringList{"--diff", "a.dbl", "b.dbl"} << "";
    QTest::newRow("file and database") << QStringList{"--connect", "DSN=x", "--diff", "a.dbl"} << "";
    QTest::newRow("one file alone") << QStringList{"--diff", "a.dbl"} << "--diff needs a second file or --connect";
    QTest::newRow("two files and a database") << QStringList{"--connect", "DSN=x", "--diff", "a", "b"}
                                              << "--diff compares two files, or one file with --connect";
    QTest::newRow("sources of a file") << QStringList{"--save-sources", "dir", "a.dbl"} << "";
    QTest::newRow("sources of a database") << QStringList{"--connect", "DSN=x", "--save-sources", "dir"} << "";
    QTest::newRow("sources of nothing") << QStringList{"--save-sources", "dir"}
                                        << "--save-sources needs either --connect or FILE.dbl";
    QTest::newRow("sources of both") << QStringList{"--connect", "DSN=x", "--save-sources", "dir", "a.dbl"}
                                     << "--save-sources needs either --connect or FILE.dbl";
  }

  // The program name is put first, as in argv, so that only the listed arguments are parsed. The
  // action must be Error exactly when an error text is expected.
  void parse() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const CommandLine cl = ParseCommandLine(QStringList{"tarvenix"} + args);
    QCOMPARE(cl.error, error);
    QCOMPARE(cl.action == CommandLine::Action::Error, !error.isEmpty());
  }

  // The list, the counts and a diff that applies to source folders; 0 for alike lists, 1
  // for different ones, 2 with the reason for a file that is no object list.
  void diffFiles() {
    // The lists hold the same objects in different orders: "same" in both, "gone" only in A, "new"
    // only in B, and "changed" differing in its second line, with CRLF line ends.
    const QString a = dbl("a.dbl", {{"dbo", "same", "create procedure same\nas select 1\n"},
                                    {"dbo", "gone", "create procedure gone\nas\n"},
                                    {"dbo", "changed", "create procedure changed\r\nas select 1\r\n"}});
    const QString b = dbl("b.dbl", {{"dbo", "changed", "create procedure changed\r\nas select 2\r\n"},
                                    {"dbo", "same", "create procedure same\nas select 1\n"},
                                    {"dbo", "new", "create procedure new\nas"}});
    // Differences give exit code 1. The expected text lists the objects in name order, not in
    // either list's order. Each differing object gets a unified diff with a/ and b/ prefixes, and
    // /dev/null stands for the side that lacks the object. The source of "new" has no final line
    // end, hence the marker line.
    Result r = run({"--diff", a, b});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, "");
    QCOMPARE(QString::fromUtf8(r.out), "# A: " + a + "\n# B: " + b +
                                           "\nchanged dbo.changed\nremoved dbo.gone\nadded   dbo.new\n"
                                           "# 1 added, 1 removed, 1 changed, 1 unchanged\n"
                                           "\n--- a/dbo.changed.sql\n+++ b/dbo.changed.sql\n@@ -1,2 +1,2 @@\n"
                                           " create procedure changed\r\n-as select 1\r\n+as select 2\r\n"
                                           "\n--- a/dbo.gone.sql\n+++ /dev/null\n@@ -1,2 +0,0 @@\n"
                                           "-create procedure gone\n-as\n"
                                           "\n--- /dev/null\n+++ b/dbo.new.sql\n@@ -0,0 +1,2 @@\n"
                                           "+create procedure new\n+as\n\\ No newline at end of file\n");

    // A file compared with itself exits with 0 and counts all three entries as unchanged.
    r = run({"--diff", a, a});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.endsWith("# 0 added, 0 removed, 0 changed, 3 unchanged\n"));

    // The options kept in the settings apply.
    const QString c = dbl("c.dbl", {{"dbo", "same", "CREATE PROCEDURE [dbo].[same]\r\nas  select 1"},
                                    {"dbo", "gone", "create procedure gone\nas\n"},
                                    {"dbo", "changed", "create procedure changed\r\nas select 1\r\n"}});
    // c's "same" differs from a's only in how the header names it and in spacing and line ends.
    // With default options that is still a difference.
    QCOMPARE(run({"--diff", a, c}).code, 1);
    TCompareOptions o;
    o.IgnoreSpace = o.IgnoreHeaderName = true;
    // Saved rather than passed on: the child process sees options only through the settings file.
    o.Save();
    QCOMPARE(run({"--diff", a, c}).code, 0);

    // A source that looks binary is named, not printed.
    const QString text = dbl("text.dbl", {{"dbo", "x", "select 1"}});
    // The explicit length of 10 keeps the NUL inside the source, which fromLatin1 would otherwise
    // stop at.
    const QString binary = dbl("binary.dbl", {{"dbo", "x", QString::fromLatin1("select '\0'", 10)}});
    r = run({"--diff", text, binary});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.endsWith("\nBinary sources a/dbo.x.sql and b/dbo.x.sql differ\n"), r.out);

    // Four inputs that are not usable object lists: a copy of a with its last 5 bytes cut off, a
    // plain text file, a named pipe, and a path that does not exist. Each must exit with 2, name
    // its reason on standard error and print nothing to standard output.
    const QString cut = testenv::tempPath("cut.dbl");
    QFile::copy(a, cut);
    QFile(cut).resize(QFileInfo(a).size() - 5);
    const QString foreign = testenv::tempPath("foreign.dbl");
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("select 1 from t\n");
    f.close();
    const QString pipe = testenv::tempPath("pipe.dbl");
    // Opening a FIFO for reading would wait for a writer, so the expected reason comes from the
    // check on file type.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QList<std::pair<QString, QString>> bad{{cut, "Stream read error"},
                                                 {foreign, "Invalid property value"},
                                                 {pipe, "is not a regular file"},
                                                 {testenv::tempPath("none.dbl"), "Cannot open file"}};
    for (const auto& [file, reason] : bad) {
      r = run({"--diff", a, file});
      QCOMPARE(r.code, 2);
      QVERIFY2(r.err.contains(reason), qPrintable(r.err));
      QVERIFY(r.out.isEmpty());
    }
  }

  // A database's code as files, kept up to date run after run, and a snapshot of it
  // compared with the database later.
  void database() {
    // A fresh database with three routines. "G" is a quoted, mixed-case name, so its case must
    // survive in the file name.
    const QString db = testenv::pgFreshDatabase("tvx_comparecli");
    QVERIFY(
        testenv::pgExec("create function public.f(a int) returns int language sql as $$ select a $$;\n"
                        "create function public.\"G\"() returns int language sql as $$ select 1 $$;\n"
                        "create procedure public.p() language sql as $$ select 1 $$;",
                        db));
    const QString connection = testenv::pgConnectionString(db);
    const QString dir = testenv::tempPath("pgsources");
    // The first save writes every routine as owner.name.sql and exits with 1, because files were
    // written. QDir::Name sorting puts uppercase "G" before "f".
    Result r = run({"--connect", connection, "--save-sources", dir});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray("3 written, 0 removed, 0 unchanged\n"));
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
             (QStringList{"public.G.sql", "public.f.sql", "public.p.sql"}));
    QVERIFY(read(dir + "/public.f.sql").contains("select a"));
    // A second run with nothing changed exits with 0: the folder is already up to date.
    QCOMPARE(run({"--connect", connection, "--save-sources", dir}).code, 0);

    const QString snapshot = testenv::tempPath("snapshot.dbl");
    // A snapshot saved from the database and compared with it at once shows no difference.
    QCOMPARE(run({"--connect", connection, "--save-catalogue", snapshot}).code, 0);
    QCOMPARE(run({"--connect", connection, "--diff", snapshot}).code, 0);
    QVERIFY(
        testenv::pgExec("create or replace function public.f(a int) returns int language sql as $$ select a + 1 $$;\n"
                        "drop procedure public.p;",
                        db));
    // The snapshot is A and the database is B, so the new body of f appears on the b/ side, and
    // the dropped p shows as removed.
    r = run({"--connect", connection, "--diff", snapshot});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains("\nchanged public.f\nremoved public.p\n"), r.out);
    QVERIFY(r.out.contains("+++ b/public.f.sql"));
    // Only f's file is rewritten and p's file is deleted; G is left as it is.
    r = run({"--connect", connection, "--save-sources", dir});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray("1 written, 1 removed, 1 unchanged\n"));
    QVERIFY(read(dir + "/public.f.sql").contains("select a + 1"));

    // The server socket directory does not exist, so the connection fails: exit code 2 with a
    // message on standard error.
    r = run({"--connect", "Driver={PostgreSQL Unicode};Server=/nonexistent;Database=x", "--diff", snapshot});
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
  }
};

TARVENIX_TEST_MAIN(TestCompareCli)
#include "tst_comparecli.moc"
