// The catalogue's statements: SQL Server's as exact texts, and what the PostgreSQL and
// SQLite ones read from real databases (entries, owners, calls), without a window.
#include <QtTest>

#include "catalogue/catalogue.h"
#include "catalogue/catalogueread.h"
#include "catfixture.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "testenv.h"

namespace {

// ReadEntries fills both members together. The counts in pgEntries expect one dict entry per list
// entry, so each key appears once in each.
struct Catalogue {
  TPrcList list;
  TPrcDict dict;
};

// system defaults to false, so the server's own objects stay out unless a case passes true.
db::CatalogueKinds kinds(bool procedures, bool functions, bool system = false) {
  db::CatalogueKinds k;
  k.procedures = procedures;
  k.functions = functions;
  k.system = system;
  return k;
}

// Keys come out in the list's order, so comparing against a literal list checks the order of the
// read as well as its content.
QStringList keys(const TPrcList& list) {
  QStringList out;
  for (const auto& e : list) out << e->GetKey();
  return out;
}

QStringList calls(const TPrcInfo& e) {
  QStringList out;
  for (const TPrcInfo* c : *e.SubPrcList) out << c->GetKey();
  return out;
}

} // namespace

class TestCatalogueSql : public QObject {
  Q_OBJECT

  db::Connection m_pg;
  QString m_db;

private slots:
  void initTestCase() {
    // createPgCatalogue returns an empty name when its script fails, and the QVERIFY ends
    // initTestCase before a connection is opened to it.
    m_db = catfixture::createPgCatalogue("tvx_catalogue_sql");
    QVERIFY(!m_db.isEmpty());
    m_pg.open(testenv::pgConnectionString(m_db));
  }

  // Each expected condition opens with 0=1, and each chosen kind adds its own "or O.type=..."
  // term. Only when system is false does the schema_name(...)<>'sys' clause follow.
  void sqlServerEntriesAndOwners_data() {
    QTest::addColumn<bool>("procedures");
    QTest::addColumn<bool>("functions");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("condition");
    QTest::newRow("both, no system objects")
        << true << true << false << " (0=1 or O.type='P' or O.type='FN') and schema_name(O.schema_id)<>'sys'";
    QTest::newRow("procedures only") << true << false << false
                                     << " (0=1 or O.type='P') and schema_name(O.schema_id)<>'sys'";
    QTest::newRow("functions with system objects") << false << true << true << " (0=1 or O.type='FN')";
  }
  void sqlServerEntriesAndOwners() {
    QFETCH(bool, procedures);
    QFETCH(bool, functions);
    QFETCH(bool, system);
    QFETCH(QString, condition);
    const db::Dialect& d = db::dialectFor("Microsoft SQL Server");
    const db::CatalogueKinds k = kinds(procedures, functions, system);
    QCOMPARE(d.catalogueQuery(k),
             "select schema_name(O.schema_id),O.name,O.create_date,O.modify_date,isnull(C.definition,''),"
             "rtrim(O.type) from sys.all_objects O join sys.all_sql_modules C on C.object_id=O.object_id where\r\n" +
                 condition + " order by 2,1\r\n");
    // The owners statement takes the same condition as the entries statement, but selects distinct
    // schemas ordered by the one column. The entries statement orders by column 2 (name), then 1
    // (schema).
    QCOMPARE(d.catalogueOwnersQuery(k),
             "select distinct schema_name(O.schema_id) from sys.all_objects O join sys.all_sql_modules C on "
             "C.object_id=O.object_id where\r\n" +
                 condition + "\r\n order by 1\r\n");
  }

  void sqlServerDependencies() {
    const QString statement = db::dialectFor("Microsoft SQL Server").dependenciesQuery();
    // Splitting on CRLF compares the statement line by line; the final empty string shows the text
    // ends with CRLF.
    QCOMPARE(statement.split("\r\n"),
             (QStringList{"declare @PrcName nvarchar (517)", "", "select @PrcName = :PrcName", "", "begin try",
                          "    select distinct isnull(referenced_schema_name,'dbo')+'.'+referenced_entity_name",
                          "    from sys.dm_sql_referenced_entities(@PrcName,'OBJECT')",
                          "    where referenced_server_name is null", "      and referenced_database_name is null",
                          "      and referenced_minor_name is null", "      and referenced_class=1",
                          "      and objectproperty(object_id(isnull(referenced_schema_name,'dbo')+'.'+"
                          "referenced_entity_name), N'IsExecuted')=1",
                          "    order by 1", "end try", "begin catch", "end catch", ""}));
    // BindText doubles the quote inside the value: dbo.O'Brien becomes 'dbo.O''Brien', with no N
    // prefix.
    QVERIFY(catalogue::BindText(statement, "PrcName", "dbo.O'Brien").contains("select @PrcName = 'dbo.O''Brien'\r\n"));
  }

  void pgEntries() {
    Catalogue c;
    catalogue::ReadEntries(m_pg, kinds(true, true), c.list, c.dict);
    // Expected count: 11 named entries + 120 chain + 150 fillers = 281. The two overloads of over
    // share one entry, and setret and myagg are not read, so list and dict both hold 281.
    QCOMPARE(int(c.list.size()), catfixture::pgEntryCount());
    QCOMPARE(c.dict.size(), catfixture::pgEntryCount());
    const QStringList all = keys(c.list);
    for (const char* key :
         {"public.fact", "public.Mixed", "app.doit", "app.only_funcs", "отчёты.Сводка", "public.over"})
      QVERIFY2(all.contains(QString::fromUtf8(key)), key);
    QVERIFY(!all.contains("public.setret"));
    QVERIFY(!all.contains("public.myagg"));

    const TPrcInfo* fact = c.dict.value("public.fact");
    QVERIFY(fact->IsFunc);
    QVERIFY(fact->Definition.toString().startsWith("CREATE OR REPLACE FUNCTION public.fact(n integer)"));
    QCOMPARE(fact->CreateDate, 0.0); // the server keeps no dates
    QCOMPARE(fact->ModifyDate, 0.0);
    QVERIFY(!c.dict.value("app.doit")->IsFunc);
    QCOMPARE(c.dict.value("public.over")->Definition.toString().count("CREATE OR REPLACE FUNCTION public.over("), 2);
    // Several overloads run as shown: each statement ends with ";". One function alone is the
    // server's text to the letter. The re-read gives the same entry.
    const QString over = c.dict.value("public.over")->Definition.toString();
    // Each overload's text ends with "$function$;" and none with "$function$\n;". Executing the
    // joined text shows that it runs as a script.
    QCOMPARE(over.count("$function$\n;"), 0);
    QCOMPARE(over.count("$function$;"), 2);
    m_pg.execute(over);
    // With a single function, the definition equals what pg_get_functiondef returns for it.
    QCOMPARE(fact->Definition.toString(),
             m_pg.query("select pg_get_functiondef('public.fact'::regproc)").value(0).value(0).toString());
    TPrcInfo reread;
    reread.Owner = "public";
    reread.Name = "over";
    // A fresh entry with only Owner and Name set is enough for Reload to find and rebuild both
    // overloads.
    TCatalogue().Reload(m_pg, reread);
    QCOMPARE(reread.Definition.toString(), over);
    QVERIFY(c.dict.value("public.big_body")->Definition.toString().size() > 100000);
    QVERIFY(c.dict.value("отчёты.Сводка")->Definition.toString().contains("'Итого: '"));
    // The server's order: by name, then owner.
    QVERIFY(all.indexOf("public.Banana") < all.indexOf("public.apple"));

    // Only schemas holding loaded entries are listed. With system false, pg_catalog and
    // information_schema do not appear.
    QCOMPARE(catalogue::ReadOwners(m_pg, kinds(true, true)), (QStringList{"app", "public", "отчёты"}));
  }

  void pgKinds() {
    Catalogue c;
    catalogue::ReadEntries(m_pg, kinds(true, false), c.list, c.dict);
    QCOMPARE(keys(c.list), (QStringList{"app.doit", "app.only_funcs", "app.other"}));
    // Only the app schema holds procedures, so it is the only owner.
    QCOMPARE(catalogue::ReadOwners(m_pg, kinds(true, false)), QStringList{"app"});
    // The server's own functions, overloads and all, load without a duplicate key.
    Catalogue sys;
    // With system set, overloaded server functions such as lower still collapse into one key each
    // in the dict.
    catalogue::ReadEntries(m_pg, kinds(false, true, true), sys.list, sys.dict);
    QVERIFY(sys.dict.contains("pg_catalog.lower"));
    QVERIFY(catalogue::ReadOwners(m_pg, kinds(false, true, true)).contains("information_schema"));
  }

  void pgDependencies_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("proceduresOnly");
    // The marker separates "no list" (SubPrcList null) from an empty list.
    QTest::addColumn<QStringList>("callees"); // {"<none>"}: no list at all
    QTest::newRow("calls nothing") << "public.leaf" << false << QStringList{"<none>"};
    QTest::newRow("calls itself") << "public.fact" << false << QStringList{"public.fact"};
    QTest::newRow("recorded by the server") << "public.Mixed" << false << QStringList{"public.leaf"};
    // doit mentions fact only in a comment and a string, so fact is absent. The callees come
    // sorted by key: app.other, public.Mixed, public.leaf.
    QTest::newRow("comments and strings do not call")
        << "app.doit" << false << QStringList{"app.other", "public.Mixed", "public.leaf"};
    // only_funcs calls leaf and fact, but with procedures only neither is in the dict, so the list
    // exists yet stays empty.
    QTest::newRow("callees not loaded") << "app.only_funcs" << true << QStringList{};
    QTest::newRow("Cyrillic names") << "отчёты.Сводка" << false << QStringList{"public.leaf"};
    // Only the direct callee is listed, not the rest of the chain.
    QTest::newRow("chain") << "public.chain_000" << false << QStringList{"public.chain_001"};
  }
  void pgDependencies() {
    QFETCH(QString, key);
    QFETCH(bool, proceduresOnly);
    QFETCH(QStringList, callees);
    Catalogue c;
    // Functions are loaded unless the row asks for procedures only.
    catalogue::ReadEntries(m_pg, kinds(true, !proceduresOnly), c.list, c.dict);
    TPrcInfo* e = c.dict.value(key);
    QVERIFY(e);
    catalogue::ReadDependencies(m_pg, *e, c.dict);
    if (callees == QStringList{"<none>"}) QVERIFY(!e->SubPrcList);
    else
      QCOMPARE(calls(*e), callees);
  }

  void sqlite() {
    const QString file = catfixture::createSqliteCatalogue(testenv::tempPath("cat.sqlite"));
    db::Connection lite;
    lite.open(testenv::sqliteConnectionString(file));
    Catalogue c;
    catalogue::ReadEntries(lite, kinds(true, true), c.list, c.dict);
    // Views and triggers are read but the tables are not. Keys are sorted by name, so items_ad
    // precedes items_ai.
    QCOMPARE(keys(c.list), (QStringList{"main.big_items", "main.items_ad", "main.items_ai"}));
    // A view counts as a function and a trigger does not.
    QVERIFY(c.dict.value("main.big_items")->IsFunc);
    QVERIFY(!c.dict.value("main.items_ai")->IsFunc);
    QVERIFY(c.dict.value("main.items_ai")->Definition.toString().contains("'добавлено '"));
    QCOMPARE(c.list[0]->CreateDate, 0.0);
    QCOMPARE(catalogue::ReadOwners(lite, kinds(true, true)), QStringList{"main"});
    // Asking for neither kind gives no owners at all.
    QCOMPARE(catalogue::ReadOwners(lite, kinds(false, false)), QStringList{});
    // c.list[1] is main.items_ad, per the order checked above. The read leaves it with no callee
    // list.
    catalogue::ReadDependencies(lite, *c.list[1], c.dict);
    QVERIFY(!c.list[1]->SubPrcList);
  }
};

TARVENIX_TEST_MAIN(TestCatalogueSql)
#include "tst_cataloguesql.moc"
