// What the catalogue sends to the server and takes from elsewhere: names in its statements
// (SQL Server's texts, PostgreSQL's lookups on the real server), the lookup's time limit, the
// save dialog, and the sources of a catalogue read from a file.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QtTest>

#include <functional>

#include "catalogue/catalogue.h"
#include "catalogue/catalogueread.h"
#include "catalogue/sourcetext.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "platform/ui.h"
#include "testenv.h"

namespace {

TPrcInfo entry(const QString& owner, const QString& name) {
  TPrcInfo info;
  info.Owner = owner;
  info.Name = name;
  return info;
}

QStringList calls(const TPrcInfo& e) {
  QStringList out;
  if (e.SubPrcList)
    for (const TPrcInfo* c : *e.SubPrcList) out << c->GetKey();
  return out;
}

} // namespace

class TestCatalogueIo : public QObject {
  Q_OBJECT

  QString m_db;
  db::Connection m_pg;

private slots:
  void initTestCase() {
    m_db = testenv::pgFreshDatabase("tvx_catalogue_io");
    // Two entries whose keys would be the same text x.y.z, and names that need quotes.
    QVERIFY(testenv::pgExec(
        "create schema x; create schema \"x.y\"; create schema \"my sch\"; create schema \"Отчёты\";\n"
        "create function public.leaf() returns int language sql as $$ select 1 $$;\n"
        "create function public.fact() returns int language sql as $$ select 2 $$;\n"
        "create function x.\"y.z\"() returns int language plpgsql as $$ begin return leaf(); end $$;\n"
        "create function \"x.y\".z() returns int language plpgsql as $$ begin return fact(); end $$;\n"
        "create function \"my sch\".\"it's [a] b\"() returns int language plpgsql as $$ begin return leaf(); end $$;\n"
        "create function \"Отчёты\".\"Сводка\"() returns int language plpgsql as $$ begin return fact(); end $$;\n",
        m_db));
    m_pg.open(testenv::pgConnectionString(m_db));
  }

  void bindParams() {
    const db::Dialect& ss = db::dialectFor("Microsoft SQL Server");
    const db::Dialect& pg = db::dialectFor("PostgreSQL");
    // One pass: a value holding another parameter's text stays as it is.
    QCOMPARE(catalogue::BindParams(pg, "select :Owner, :Name, :Other, x::int", {{"Owner", "a:Name'"}, {"Name", "n"}}),
             QString("select 'a:Name''', 'n', :Other, x::int"));
    QCOMPARE(catalogue::BindParams(ss, "select @ObjName = :ObjName\r\n", {{"ObjName", "Сводка"}}),
             QString("select @ObjName = N'Сводка'\r\n"));
  }

  // SQL Server gets the name with each part bracketed, as a Unicode literal: a name with
  // brackets, dots or blanks, or in another alphabet, resolves to itself.
  void sqlServerDependencyName() {
    const db::Dialect& ss = db::dialectFor("Microsoft SQL Server");
    QVERIFY(catalogue::DependenciesStatement(ss, entry("audit", "[old] cleanup.v2"))
                .contains("\r\nselect @PrcName = N'[audit].[[old]] cleanup.v2]'\r\n"));
    QVERIFY(catalogue::DependenciesStatement(ss, entry("Отчёты", "it's"))
                .contains("\r\nselect @PrcName = N'[Отчёты].[it''s]'\r\n"));
  }

  void pgDependenciesOfOddNames() {
    TPrcDict dict;
    TPrcInfo leaf = entry("public", "leaf"), fact = entry("public", "fact");
    dict.insert(leaf.GetKey(), &leaf);
    dict.insert(fact.GetKey(), &fact);
    const QList<std::pair<QStringList, QStringList>> cases{
        {{"x", "y.z"}, {"public.leaf"}},
        {{"x.y", "z"}, {"public.fact"}},
        {{"my sch", "it's [a] b"}, {"public.leaf"}},
        {{"Отчёты", "Сводка"}, {"public.fact"}},
    };
    for (const auto& [name, expected] : cases) {
      TPrcInfo info = entry(name[0], name[1]);
      catalogue::ReadDependencies(m_pg, info, dict);
      QCOMPARE(calls(info), expected);
    }
  }

  // A statement given a time limit ends with the server's own message when it runs over, and
  // the limit does not stay with the session for the statements after it.
  void timeLimit() {
    QElapsedTimer t;
    t.start();
    QString message;
    try {
      m_pg.query("select pg_sleep(5)", 1);
    } catch (const std::exception& e) {
      message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.contains("canceling statement due to statement timeout"), qPrintable(message));
    QVERIFY(t.elapsed() < 4000);
    QCOMPARE(m_pg.query("select pg_sleep(1.5), 7").value(0).value(1).toInt(), 7);
  }

  // The desktops' own save dialogs ask about the name as typed and add the suffix afterwards;
  // the dialog that adds it first is Qt's own.
  void saveDialogAddsTheSuffixItself() {
    bool own = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      own = dialog->testOption(QFileDialog::DontUseNativeDialog) && dialog->defaultSuffix() == "dbl";
      dialog->reject();
    });
    QVERIFY(platform::ui().saveFileName(nullptr, {}, testenv::tempDir(), "*.dbl", "dbl").isEmpty());
    QVERIFY(own);
  }

  void fileDefinitionNeedsAlter_data() {
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("alter");
    QTest::newRow("procedure") << "create procedure dbo.p as select 1" << true;
    QTest::newRow("proc, capitals, blanks first") << "  CREATE PROC p\r\nas\r\nselect 1" << true;
    QTest::newRow("function after a comment")
        << "-- create view v\n/* create\ncreate table t */\ncreate function f()" << true;
    QTest::newRow("PostgreSQL source") << "CREATE OR REPLACE FUNCTION public.f()\n RETURNS integer" << false;
    QTest::newRow("SQLite view") << "CREATE VIEW big_items as select * from items" << false;
    QTest::newRow("SQLite trigger") << "CREATE TRIGGER items_ai after insert on items begin select 1; end" << false;
    QTest::newRow("create or alter") << "create or alter procedure p as select 1" << false;
    QTest::newRow("no create") << "select 1" << false;
    QTest::newRow("empty") << "" << false;
  }
  void fileDefinitionNeedsAlter() {
    QFETCH(QString, definition);
    QFETCH(bool, alter);
    QCOMPARE(FileDefinitionNeedsAlter(definition), alter);
  }
};

TARVENIX_TEST_MAIN(TestCatalogueIo)
#include "tst_catalogueio.moc"
