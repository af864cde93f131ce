// The comparison without a window: which sources the options take as alike, where two
// sources differ (lines and characters), the unified diff (applied by the real patch tool),
// and the pairing of two lists.
#include <QProcess>
#include <QtTest>

#include "compare/comparison.h"
#include "compare/objectdiff.h"
#include "testenv.h"

namespace {

// Each letter turns on one option: s for blanks, e for line ends, h for the header's name. Every
// other field keeps the TCompareOptions default.
TCompareOptions opts(const QString& flags) {
  TCompareOptions o;
  o.IgnoreSpace = flags.contains('s');
  o.IgnoreEol = flags.contains('e');
  o.IgnoreHeaderName = flags.contains('h');
  return o;
}

// An object list entry with only owner, name and source set.
std::unique_ptr<TPrcInfo> entry(const QString& owner, const QString& name, const QString& source) {
  auto e = std::make_unique<TPrcInfo>();
  e->Owner = owner;
  e->Name = name;
  e->Definition = source;
  return e;
}

QString hunks(const TObjectDiff& d) {
  QStringList out;
  for (const auto& h : d.Hunks)
    out << QStringLiteral("%1+%2/%3+%4").arg(h.aStart).arg(h.aCount).arg(h.bStart).arg(h.bCount);
  return out.join(' ');
}

// Rows are written as + for added, - for removed and ~ for any other kind, followed by the key.
// When paired entries spell their names differently, "=" and B's name are appended.
QString rows(const TComparison& c) {
  QStringList out;
  for (const TCompareRow& r : c.Rows) {
    const char* kind = r.Kind == TChangeKind::Added ? "+" : r.Kind == TChangeKind::Removed ? "-" : "~";
    out << kind + r.Any().GetKey() + (r.Left && r.Right && r.Left->Name != r.Right->Name ? "=" + r.Right->Name : "");
  }
  return out.join(' ');
}

} // namespace

class TestCompareLogic : public QObject {
  Q_OBJECT

private slots:
  // Each row holds two sources, the option letters and whether they must count as alike. With h,
  // the header may differ in brackets, quotes, case, PROC and an omitted dbo or public owner. A
  // different owner, brackets in the body and letter case in the body still count. Blank lines
  // count even with s, and so does a blank that separates words.
  void alike_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("same");
    const QString body = "as\nbegin\n  select 1\nend\n";
    QTest::newRow("header: plain") << "create procedure x\n" + body << "CREATE PROCEDURE [dbo].[x]\n" + body << ""
                                   << false;
    QTest::newRow("header: brackets, case, owner")
        << "create procedure x\n" + body << "CREATE PROCEDURE [dbo].[X]\n" + body << "h" << true;
    QTest::newRow("header: proc, quotes")
        << "CREATE PROC \"dbo\".\"x\" @a int\n" + body << "create procedure dbo.x @a int\n" + body << "h" << true;
    QTest::newRow("header: other owner") << "create procedure sales.x\n" + body << "create procedure x\n" + body << "h"
                                         << false;
    QTest::newRow("header: comment first") << "/* create procedure y */\ncreate procedure [x]\n" + body
                                           << "/* create procedure y */\ncreate procedure x\n" + body << "h" << true;
    QTest::newRow("header: only the header") << "create procedure x\nas select [A]\n"
                                             << "create procedure x\nas select a\n"
                                             << "h" << false;
    QTest::newRow("header: postgres") << "CREATE OR REPLACE FUNCTION public.f(a integer)\n"
                                      << "create or replace function f(a integer)\n"
                                      << "h" << true;
    QTest::newRow("crlf") << "a\r\nb\r\n"
                          << "a\nb\n"
                          << "" << false;
    QTest::newRow("crlf ignored") << "a\r\nb\r\n"
                                  << "a\nb\n"
                                  << "e" << true;
    QTest::newRow("no last line end") << "a\nb"
                                      << "a\nb\n"
                                      << "" << false;
    QTest::newRow("no last line end ignored") << "a\nb"
                                              << "a\nb\r\n"
                                              << "e" << true;
    QTest::newRow("blanks") << "select  a,b\n"
                            << "  select a , b\t\n"
                            << "" << false;
    QTest::newRow("blanks ignored") << "select  a,b\n"
                                    << "  select a , b\t\n"
                                    << "s" << true;
    QTest::newRow("blank between words counts") << "select a\n"
                                                << "selecta\n"
                                                << "s" << false;
    QTest::newRow("blank lines count") << "a\nb\n"
                                       << "a\n\nb\n"
                                       << "s" << false;
    QTest::newRow("letter case counts") << "select a\n"
                                        << "select A\n"
                                        << "seh" << false;
  }

  // Same and the diff must agree: two sources are alike exactly when the diff finds no hunk.
  void alike() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, options);
    QFETCH(bool, same);
    QCOMPARE(TSourceLines::Same(TSourceText(a), TSourceText(b), opts(options)), same);
    const TSourceText x(a), y(b);
    const TObjectDiff d(&x, &y, opts(options));
    QCOMPARE(d.Hunks.empty(), same);
  }

  void linesAndCharacters() {
    const TSourceText a(QString("create procedure x\nas\nselect a, b from t\nwhere k = 1\nreturn\n"));
    const TSourceText b(QString("create procedure x\nas\nselect a, c from t\nreturn\nend\n"));
    const TObjectDiff d(&a, &b, {});
    QCOMPARE(hunks(d), "2+2/2+1 5+0/4+1");
    std::vector<TObjectDiff::Span> x, y;
    // Character spans come only from lines that face each other. "where k = 1" has no partner in
    // B, so each side gets just one span.
    d.ChangedSpans(d.Hunks[0], x, y);
    // Only the facing lines' changed word: "b" against "c".
    QCOMPARE(x.size(), size_t(1));
    QCOMPARE(y.size(), size_t(1));
    // In "select a, b" the "b" is at zero-based column 10, and the "c" in B sits at the same
    // place.
    QCOMPARE((QList<int>{x[0].Line, x[0].Start, x[0].Length}), (QList<int>{2, 10, 1}));
    QCOMPARE((QList<int>{y[0].Line, y[0].Start, y[0].Length}), (QList<int>{2, 10, 1}));
    // With blanks overlooked, a re-spaced line with a changed word marks only the word.
    const TSourceText c(QString("select  a,b\n"));
    const TSourceText e(QString("select a , bb\n"));
    const TObjectDiff s(&c, &e, opts("s"));
    x.clear();
    y.clear();
    s.ChangedSpans(s.Hunks[0], x, y);
    QCOMPARE((QList<int>{x[0].Start, x[0].Length, y[0].Start, y[0].Length}), (QList<int>{10, 1, 11, 2}));
  }

  // The unified diff is what patch tools read: applied to A it gives B, byte for byte, line
  // ends and a missing last line end included; an added and a removed object are a diff
  // against nothing.
  void unifiedDiffApplies_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QByteArray longText;
    for (int i = 0; i < 40; ++i) longText += "line " + QByteArray::number(i) + "\r\n";
    QByteArray changed = longText;
    changed.replace("line 3\r\n", "line three\r\n").replace("line 20\r\n", "").replace("line 39\r\n", "line 39");
    QTest::newRow("several hunks, crlf") << longText << changed;
    QTest::newRow("close hunks share context")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n") << QByteArray("1\nx\n3\n4\n5\ny\n7\n");
    QTest::newRow("insert at top") << QByteArray("a\nb\n") << QByteArray("new\na\nb\n");
    QTest::newRow("added object") << QByteArray() << QByteArray("create procedure x\nas\n");
    QTest::newRow("removed object") << QByteArray("create procedure x\nas") << QByteArray();
    QTest::newRow("cyrillic") << QByteArray("-- итог\nselect 1\n") << QByteArray("-- итоги\nselect 1\n");
  }

  void unifiedDiffApplies() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    const TSourceText x(QString::fromUtf8(a)), y(QString::fromUtf8(b));
    // An empty text stands for a missing object and is passed as a null side, so the diff runs
    // against nothing.
    const TObjectDiff d(a.isEmpty() ? nullptr : &x, b.isEmpty() ? nullptr : &y, {});
    const QByteArray patchText = UnifiedDiff(d, "a/x.sql", "b/x.sql");
    // One folder per data row, with spaces replaced so that the tag gives a usable path.
    const QString dir = testenv::tempPath(QString("patch-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QDir().mkpath(dir);
    QFile file(dir + "/x.sql");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(a);
    file.close();
    QProcess patch;
    patch.setWorkingDirectory(dir);
    // --binary keeps CRLF as it is, -s silences patch, and -p1 strips the a/ and b/ prefixes so
    // that x.sql in the working directory is patched.
    patch.start("patch", {"--binary", "-s", "-p1"});
    patch.write(patchText);
    patch.closeWriteChannel();
    QVERIFY(patch.waitForFinished());
    // On failure the message shows patch's output followed by the diff that was fed to it.
    QVERIFY2(patch.exitCode() == 0, patch.readAll() + "\n" + patchText);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file was closed after writing and is reopened here to read what patch left. It must
    // equal B byte for byte.
    QCOMPARE(file.readAll(), b);
  }

  void unifiedDiffText() {
    const TSourceText a(QString("1\n2\n3\n4\n5\n6\n7\n8\n9\n")), b(QString("1\n2\n3\n4\nfive\n6\n7\n8\n9"));
    QCOMPARE(UnifiedDiff(TObjectDiff(&a, &b, {}), "a/x", "b/x"),
             QByteArray("--- a/x\n+++ b/x\n@@ -2,8 +2,8 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n-9\n+9\n"
                        "\\ No newline at end of file\n"));
    // Identical sources produce an empty diff, not headers alone.
    QVERIFY(UnifiedDiff(TObjectDiff(&a, &a, {}), "a/x", "b/x").isEmpty());
  }

  // A holds app.Foo and app.foo, two objects differing only in case, plus dbo.Renamed. B holds
  // app.FOO and dbo.renamed.
  void pairing() {
    TCompareSide a, b;
    a.List.push_back(entry("dbo", "same", "select 1"));
    a.List.push_back(entry("dbo", "changed", "select 1"));
    a.List.push_back(entry("dbo", "gone", "select 1"));
    a.List.push_back(entry("dbo", "Renamed", "create procedure [dbo].[Renamed]"));
    a.List.push_back(entry("app", "Foo", "select 1"));
    a.List.push_back(entry("app", "foo", "select 2"));
    b.List.push_back(entry("dbo", "new", "select 1"));
    b.List.push_back(entry("dbo", "changed", "select 2"));
    b.List.push_back(entry("dbo", "same", "select 1"));
    b.List.push_back(entry("dbo", "renamed", "create procedure renamed"));
    b.List.push_back(entry("app", "FOO", "select 1"));
    // Exact names only: a case-sensitive server's two objects.
    TComparison c = CompareLists(a, b, {});
    QCOMPARE(rows(c), "+app.FOO -app.Foo -app.foo ~dbo.changed -dbo.gone +dbo.new -dbo.Renamed +dbo.renamed");
    // Added: new, renamed, FOO. Removed: gone, Renamed, Foo, foo. Changed: changed. Unchanged:
    // same.
    QCOMPARE((QList<int>{c.Added, c.Removed, c.Changed, c.Unchanged}), (QList<int>{3, 4, 1, 1}));
    // Overlooking the case of names pairs an entry with its one other spelling; app.FOO
    // could be either of two and stays unpaired.
    c = CompareLists(a, b, opts("h"));
    QCOMPARE(rows(c), "+app.FOO -app.Foo -app.foo ~dbo.changed -dbo.gone +dbo.new");
    // dbo.Renamed now pairs with dbo.renamed. Their sources differ only in the header's name,
    // which h overlooks, so the pair counts as unchanged and has no row: 2 added, 3 removed, 1
    // changed, 2 unchanged.
    QCOMPARE((QList<int>{c.Added, c.Removed, c.Changed, c.Unchanged}), (QList<int>{2, 3, 1, 2}));
    QVERIFY(!c.FewInCommon);
  }

  void doubts() {
    TCompareSide a, b;
    // A is ten "create procedure" entries owned by dbo; B is ten "create view" entries owned by
    // main. Only the names p6 to p9 appear on both sides.
    for (int i = 0; i < 10; ++i) a.List.push_back(entry("dbo", QString("p%1").arg(i), "create procedure p"));
    for (int i = 6; i < 16; ++i) b.List.push_back(entry("main", QString("p%1").arg(i), "create view v"));
    a.Dialect = TCompareSide::GuessDialect(a.List);
    b.Dialect = TCompareSide::GuessDialect(b.List);
    QCOMPARE(a.Dialect, db::Dialect::Kind::SqlServer);
    QCOMPARE(b.Dialect, db::Dialect::Kind::SQLite);
    const TComparison c = CompareLists(a, b, {});
    QVERIFY(c.DialectsDiffer);
    QVERIFY(c.FewInCommon); // 4 of 10
    TPrcList pg;
    // A "CREATE OR REPLACE FUNCTION" source is enough to guess PostgreSQL.
    pg.push_back(entry("app", "f", "CREATE OR REPLACE FUNCTION app.f()"));
    QCOMPARE(TCompareSide::GuessDialect(pg), db::Dialect::Kind::PostgreSQL);
  }

  // A megabyte of source, and a source that looks binary, are compared like any other.
  void largeAndBinary() {
    QString big;
    for (int i = 0; i < 30000; ++i) big += QStringLiteral("  select %1 from dbo.t -- row\n").arg(i);
    QString other = big;
    other.replace("select 15000 ", "select 15000 + 1 ");
    const TSourceText a(big), b(other);
    const TObjectDiff d(&a, &b, {});
    QCOMPARE(hunks(d), "15000+1/15000+1");
    QVERIFY(!d.LooksBinary());
    // Each source is 11 characters with a NUL inside, and they differ only after it. LooksBinary
    // is set, yet the hunks are still computed.
    const TSourceText n(QString::fromLatin1("select '\0x'", 11)), m(QString::fromLatin1("select '\0y'", 11));
    const TObjectDiff bin(&n, &m, {});
    QVERIFY(bin.LooksBinary());
    QCOMPARE(hunks(bin), "0+1/0+1");
  }
};

TARVENIX_TEST_MAIN(TestCompareLogic)
#include "tst_comparelogic.moc"
