// The source folder: file names that every file system takes and keeps apart, sources byte
// for byte, files replaced whole, unchanged files left alone, old objects' files removed,
// and nothing but its own .sql files touched.
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/prcinfo.h"
#include "compare/sourcefolder.h"
#include "testenv.h"

namespace {

struct Entries {
  std::vector<std::unique_ptr<TPrcInfo>> owned;
  std::vector<const TPrcInfo*> list;
  void add(const QString& owner, const QString& name, const QString& source) {
    auto e = std::make_unique<TPrcInfo>();
    e->Owner = owner;
    e->Name = name;
    e->Definition = source;
    list.push_back(e.get());
    owned.push_back(std::move(e));
  }
};

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList files(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

class TestSourceFolder : public QObject {
  Q_OBJECT

private slots:
  void fileName_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "dbo"
                           << "usp_Orders"
                           << "dbo.usp_Orders.sql";
    QTest::newRow("points and slashes") << "a.b"
                                        << "x/y\\z"
                                        << "a%2Eb.x%2Fy%5Cz.sql";
    QTest::newRow("windows' reserved") << "dbo"
                                       << "a:b*c?\"<>|"
                                       << "dbo.a%3Ab%2Ac%3F%22%3C%3E%7C.sql";
    QTest::newRow("percent and tilde") << "dbo"
                                       << "50%~"
                                       << "dbo.50%25%7E.sql";
    QTest::newRow("blanks at the ends") << " x"
                                        << "my proc "
                                        << "%20x.my proc%20.sql";
    QTest::newRow("control characters") << "dbo" << QString("a\tb\nc") << "dbo.a%09b%0Ac.sql";
    QTest::newRow("device owner") << "con"
                                  << "x"
                                  << "co%6E.x.sql";
    QTest::newRow("device owner upper") << "LPT1"
                                        << "x"
                                        << "LPT%31.x.sql";
    QTest::newRow("device as name is fine") << "dbo"
                                            << "nul"
                                            << "dbo.nul.sql";
    QTest::newRow("cyrillic") << "отчёты"
                              << "Сводка"
                              << "отчёты.Сводка.sql";
    QTest::newRow("empty") << ""
                           << "x"
                           << "%00.x.sql";
  }

  void fileName() {
    QFETCH(QString, owner);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(sourcefolder::FileName(owner, name), file);
  }

  // Names that one file system keeps apart and another does not get a suffix from their own
  // spelling; so does a name too long for any file system.
  void uniqueNames() {
    Entries e;
    e.add("public", "Foo", "");
    e.add("public", "foo", "");
    e.add("public", "bar", "");
    e.add("public", QString::fromUtf8("caf\xC3\xA9"), "");  // é as one character
    e.add("public", QString::fromUtf8("cafe\xCC\x81"), ""); // e and a combining accent
    e.add("public", QString(300, 'x'), "");
    const std::vector<QString> names = sourcefolder::FileNames(e.list);
    QCOMPARE(names[2], "public.bar.sql");
    QSet<QString> folded;
    for (const QString& n : names) {
      folded.insert(n.normalized(QString::NormalizationForm_C).toCaseFolded());
      QVERIFY2(n.toUtf8().size() <= 255, qPrintable(n));
    }
    QCOMPARE(folded.size(), qsizetype(names.size()));
    QVERIFY(names[0].startsWith("public.Foo~") && names[1].startsWith("public.foo~"));
    QVERIFY(names[5].startsWith("public.xxx") && names[5].contains('~'));
    // The same in every run.
    QCOMPARE(sourcefolder::FileNames(e.list), names);
  }

  void save() {
    const QString dir = testenv::tempPath("sources");
    QDir().mkpath(dir + "/sub");
    // Another program's files in the folder stay; an old object's file goes.
    for (const char* name : {"README.md", "dbo.old.sql", "sub/keep.sql"}) {
      QFile f(dir + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
    Entries e;
    e.add("dbo", "a", "create procedure a\r\nas select 1\r\n");
    e.add("dbo", "b", QString::fromUtf8("-- итог\nselect 'x'"));
    e.add("dbo", "c", "");
    sourcefolder::Result r = sourcefolder::Save(dir, e.list);
    QCOMPARE((QList<int>{r.Written, r.Unchanged, r.Removed}), (QList<int>{3, 0, 1}));
    QCOMPARE(files(dir), (QStringList{"README.md", "dbo.a.sql", "dbo.b.sql", "dbo.c.sql"}));
    QCOMPARE(read(dir + "/dbo.a.sql"), QByteArray("create procedure a\r\nas select 1\r\n"));
    QCOMPARE(read(dir + "/dbo.b.sql"), QByteArray("-- итог\nselect 'x'"));
    QCOMPARE(read(dir + "/dbo.c.sql"), QByteArray());
    QVERIFY(QFile::exists(dir + "/sub/keep.sql"));

    // A second run with nothing new touches no file.
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(dir + "/dbo.a.sql").constData(), &before), 0);
    r = sourcefolder::Save(dir, e.list);
    QCOMPARE((QList<int>{r.Written, r.Unchanged, r.Removed}), (QList<int>{0, 3, 0}));
    QVERIFY(!r.Changed());
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(dir + "/dbo.a.sql").constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);

    // A changed source replaces its file as a new file (another inode), never in place.
    e.owned[0]->Definition = QString("create procedure a\r\nas select 2\r\n");
    r = sourcefolder::Save(dir, e.list);
    QCOMPARE((QList<int>{r.Written, r.Unchanged, r.Removed}), (QList<int>{1, 2, 0}));
    QCOMPARE(::stat(QFile::encodeName(dir + "/dbo.a.sql").constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(read(dir + "/dbo.a.sql"), QByteArray("create procedure a\r\nas select 2\r\n"));
  }

  // A link in the folder is replaced, not followed; a pipe or a folder where a file goes is
  // refused with its name; a folder that is a file is refused.
  void specialFiles() {
    const QString dir = testenv::tempPath("special");
    QDir().mkpath(dir);
    const QString outside = testenv::tempPath("outside.txt");
    QFile o(outside);
    QVERIFY(o.open(QIODevice::WriteOnly));
    o.write("keep");
    o.close();
    QVERIFY(QFile::link(outside, dir + "/dbo.a.sql"));
    Entries e;
    e.add("dbo", "a", "select 1");
    QCOMPARE(sourcefolder::Save(dir, e.list).Written, 1);
    QCOMPARE(read(outside), QByteArray("keep"));
    QVERIFY(!QFileInfo(dir + "/dbo.a.sql").isSymLink());
    QCOMPARE(read(dir + "/dbo.a.sql"), QByteArray("select 1"));

    QCOMPARE(::mkfifo(QFile::encodeName(dir + "/dbo.p.sql").constData(), 0600), 0);
    e.add("dbo", "p", "select 2");
    try {
      sourcefolder::Save(dir, e.list);
      QFAIL("a pipe was written to");
    } catch (const sourcefolder::Error& error) {
      QCOMPARE(QString::fromUtf8(error.what()), "cannot write dbo.p.sql: not a regular file");
    }
    try {
      sourcefolder::Save(outside, e.list);
      QFAIL("a file was taken for a folder");
    } catch (const sourcefolder::Error& error) {
      QVERIFY(QString::fromUtf8(error.what()).endsWith("is not a folder"));
    }
  }
};

TARVENIX_TEST_MAIN(TestSourceFolder)
#include "tst_sourcefolder.moc"
