// The call-code builder: SQL Server's text from parameter rows, and on the real PostgreSQL
// and SQLite what the builder reads, what the main window shows of it, and that the batch runs.
#include <QTreeView>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/catalogueread.h"
#include "catalogue/objectlist.h"
#include "catalogue/prctreemodel.h"
#include "catalogue/runcode.h"
#include "common/statuspanels.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "runcodefixture.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

using Rows = QList<TPrm>;

TPrm prm(const char* name, const char* type, int len = 0, int prcs = 0, int scale = 0, bool out = false) {
  TPrm p;
  p.PName = QString::fromUtf8(name);
  p.PType = QString::fromLatin1(type);
  p.Len = len;
  p.Prcs = prcs;
  p.Scale = scale;
  p.IsOut = out;
  return p;
}

QString lines(const QStringList& l) { return l.join("\r\n") + "\r\n"; }

// Runs text as a query window sends it, and returns the rows of its last result set.
QList<QList<db::Value>> runBatch(db::Connection& c, const QString& text) {
  // Only the last result set survives: the list is cleared each time a new one starts, and events
  // other than ResultSet are passed over until Done. A batch with no result set gives an empty
  // list.
  QList<QList<db::Value>> rows;
  db::Cursor cursor(c, text);
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    if (e != db::Cursor::Event::ResultSet) continue;
    rows.clear();
    while (cursor.fetch()) rows.append(cursor.row());
  }
  return rows;
}

// Converted once from UTF-8. notFound, sqliteHasNoProcedures and failureShowsABoxAndNoWindow
// compare exception texts against it.
const QString kNotFound = QString::fromUtf8(catalogue::kObjectNotFound);

} // namespace

class TestRunCode : public QObject {
  Q_OBJECT

  QString m_db;
  // Opened by initTestCase on the fixture database. build, failure and runBatch all share it.
  db::Connection m_pg;

  QString build(const QString& name) { return catalogue::ReadRunCode(m_pg, name); }

  // Returns the exception's message, or "built" when ReadRunCode threw nothing. A name that
  // wrongly resolves then fails the comparison with kNotFound and shows "built".
  QString failure(const QString& name) {
    try {
      build(name);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return "built";
  }

  // A main window connected to the test database, the catalogue loaded.
  void connect(TMainForm& f) {
    // The state-change handler runs by hand after Open and before the load, so that the catalogue
    // loads over the open connection. treeOpensAWindow checks the panel's run-code action only
    // after this.
    f.Connection.Open(testenv::pgConnectionString(m_db));
    f.Connection.OnConnectStateChanged();
    f.LoadObjList();
  }

  // Only top-level rows are scanned, matching on GetKey (for example "my sch.it's.odd ]"). A key
  // that is not shown gives an invalid index.
  QModelIndex rowOf(TMainForm& f, const QString& key) {
    TPrcTreeModel* model = f.CataloguePanel->PrcModel;
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->Entry(model->index(r, 0))->GetKey() == key) return model->index(r, 0);
    return {};
  }

private slots:
  void initTestCase() {
    // The database is made fresh and the fixture script run before m_pg opens, so the connection
    // sees every fixture object.
    m_db = testenv::pgFreshDatabase("tvx_runcode");
    QVERIFY(testenv::pgExec(QString::fromUtf8(kFixture), m_db));
    m_pg.open(testenv::pgConnectionString(m_db));
  }

  // The rows are the server's; the text is the builder's, byte for byte.
  void sqlServerText_data() {
    QTest::addColumn<QString>("objName");
    QTest::addColumn<QString>("objType");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("code");

    // The expected text shows the builder's rules. Names are padded to the widest, @RetVal
    // included. nvarchar with Len 200 is declared as nvarchar(100). numeric uses Prcs and Scale
    // (18,2). Len -1 gives max. Only out parameters get "out" in the exec and appear in the
    // closing select.
    QTest::newRow("procedure with inputs and outputs")
        << "CalcOrder"
        << "P"
        << Rows{prm("@OrderID", "int", 4, 10), prm("@Comment", "nvarchar", 200),
                prm("@Total", "numeric", 9, 18, 2, true), prm("@Note", "varchar", -1, 0, 0, true)}
        << lines({"declare @OrderID int,", "        @Comment nvarchar(100),", "        @Total   numeric(18,2),",
                  "        @Note    varchar(max),", "        @RetVal  int", "", "select @OrderID = null,",
                  "       @Comment = null,", "       @Total   = null,", "       @Note    = null", "",
                  "exec @RetVal=CalcOrder @OrderID = @OrderID,", "                       @Comment = @Comment,",
                  "                       @Total   = @Total out,", "                       @Note    = @Note out", "",
                  "select @RetVal as RetVal,", "       @Total  as Total,", "       @Note   as Note"});
    // With no parameter rows, only @RetVal is declared and the block that sets parameters to null
    // is left out.
    QTest::newRow("procedure without parameters")
        << "Sales.Refresh"
        << "P" << Rows{}
        << lines({"declare @RetVal int", "", "exec @RetVal=Sales.Refresh", "", "select @RetVal as RetVal"});
    // The row with an empty name is the return value. It is neither declared nor passed. nchar
    // with Len 6 becomes nchar(3), and the bare name is called as dbo.GetRate, while Sales.Today
    // below keeps its owner.
    QTest::newRow("function")
        << "GetRate"
        << "FN"
        << Rows{prm("", "money", 8, 19, 4, true), prm("@CurrencyCode", "nchar", 6), prm("@Date", "datetime", 8, 23, 3)}
        << lines({"declare @CurrencyCode nchar(3),", "        @Date         datetime", "",
                  "select @CurrencyCode = null,", "       @Date         = null", "",
                  "select dbo.GetRate(@CurrencyCode,", "                   @Date)"});
    // With only the return row, no declare or select block is made, just the call with empty
    // parentheses.
    QTest::newRow("function without arguments")
        << "Sales.Today"
        << "FN" << Rows{prm("", "date", 3, 10, 0, true)} << lines({"select Sales.Today()"});
    // The return variable takes a name that no parameter uses. @RetVal and @RetVal0 are both
    // taken, so the builder arrives at @RetVal00 and pads every column to its width.
    QTest::newRow("a parameter @RetVal, another @retval")
        << "p"
        << "P" << Rows{prm("@RetVal", "int"), prm("@retval", "bit"), prm("@RetVal0", "int")}
        << lines({"declare @RetVal   int,", "        @retval   bit,", "        @RetVal0  int,", "        @RetVal00 int",
                  "", "select @RetVal  = null,", "       @retval  = null,", "       @RetVal0 = null", "",
                  "exec @RetVal00=p @RetVal  = @RetVal,", "                 @retval  = @retval,",
                  "                 @RetVal0 = @RetVal0", "", "select @RetVal00 as RetVal00"});
    // Type texts in turn: nvarchar with Len -1 is max, nchar with Len 20 is nchar(10), varbinary
    // with Len 50 is left bare, decimal uses (12,3), and sysname and datetime2 carry no size.
    QTest::newRow("type texts") << "dbo.t"
                                << "FN"
                                << Rows{prm("", "int"),
                                        prm("@a", "nvarchar", -1),
                                        prm("@b", "nchar", 20),
                                        prm("@c", "varbinary", 50),
                                        prm("@d", "decimal", 9, 12, 3),
                                        prm("@e", "sysname", 256),
                                        prm("@f", "datetime2", 8, 27, 7)}
                                << lines({"declare @a nvarchar(max),",
                                          "        @b nchar(10),",
                                          "        @c varbinary,",
                                          "        @d decimal(12,3),",
                                          "        @e sysname,",
                                          "        @f datetime2",
                                          "",
                                          "select @a = null,",
                                          "       @b = null,",
                                          "       @c = null,",
                                          "       @d = null,",
                                          "       @e = null,",
                                          "       @f = null",
                                          "",
                                          "select dbo.t(@a,",
                                          "             @b,",
                                          "             @c,",
                                          "             @d,",
                                          "             @e,",
                                          "             @f)"});
    // Kind IF gives an empty text followed by one line break.
    QTest::newRow("an inline function is no kind the builder knows") << "dbo.tvf"
                                                                     << "IF" << Rows{} << "\r\n";
  }
  void sqlServerText() {
    QFETCH(QString, objName);
    QFETCH(QString, objType);
    QFETCH(Rows, rows);
    QFETCH(QString, code);
    // TypeText fills each row in place before the build, because the expected declarations carry
    // the texts it makes from Len, Prcs and Scale.
    TPrmList prms(rows.begin(), rows.end());
    for (TPrm& p : prms) catalogue::TypeText(p);
    QCOMPARE(catalogue::BuildRunCode(objName, objType, prms), code);
  }

  void sqlServerStatement() {
    const db::Dialect& d = db::dialectFor("Microsoft SQL Server");
    // The statement is split on CRLF. The two empty strings at the end mean the text ends in a
    // blank line and a final line break.
    const QString statement = d.objectParametersQuery();
    QCOMPARE(statement.split("\r\n"),
             (QStringList{"declare @ObjName nvarchar(128),", "        @ObjType char(255),", "        @ObjID   int", "",
                          "select @ObjName = :ObjName", "",
                          "select @ObjID=object_id,@ObjType=type from sys.all_objects where "
                          "object_id=object_id(@ObjName) and type in('P','FN')",
                          "if @ObjID is null throw 51000, N'Процедура или функция не найдена в базе данных.', 1;", "",
                          "if exists(select * from sys.all_parameters where object_id=@ObjID)",
                          "    select 1,rtrim(@ObjType) as ObjType,type_name(system_type_id) as PType,* from "
                          "sys.all_parameters where object_id=@ObjID order by parameter_id",
                          "else", "    select 0,rtrim(@ObjType) as ObjType", "", ""}));
    // The name is a Unicode literal, whole: the server's nvarchar(128) is what cuts a longer one.
    const QString longName = QString(140, 'x');
    // Each name must come back as N'…' with single quotes doubled, for example [a]]b].[it''s]. The
    // 140-character name stays whole, because cutting it is left to the server's nvarchar(128).
    for (const QString& name : {QString("[a]]b].[it's]"), QString("Отчёты.Сводка"), longName})
      QVERIFY(catalogue::BindParams(d, statement, {{"ObjName", name}})
                  .contains("\r\nselect @ObjName = N'" + QString(name).replace("'", "''") + "'\r\n"));
  }

  // From the tree: SQL Server calls a dbo object by its bare name, others by owner.name; a
  // part that would not parse as it is is quoted.
  void nameFromTheTree_data() {
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("objName");
    const QString ss = "Microsoft SQL Server", pg = "PostgreSQL";
    // On SQL Server, owner "dbo" in exactly that case is dropped. "DBO" on the next row is kept as
    // an owner.
    QTest::newRow("dbo") << ss << "dbo"
                         << "CalcOrder"
                         << "CalcOrder";
    QTest::newRow("DBO is another owner") << ss << "DBO"
                                          << "CalcOrder"
                                          << "DBO.CalcOrder";
    QTest::newRow("other owner") << ss << "Sales"
                                 << "Refresh"
                                 << "Sales.Refresh";
    QTest::newRow("Cyrillic") << ss << "Отчёты"
                              << "Сводка_1"
                              << "Отчёты.Сводка_1";
    // A part with brackets, blanks or dots is put in brackets with each ] doubled, so "[old]
    // cleanup.x" becomes "[[old]] cleanup.x]". The plain owner audit stays bare.
    QTest::newRow("brackets, blanks, dots") << ss << "audit"
                                            << "[old] cleanup.x"
                                            << "audit.[[old]] cleanup.x]";
    // The dbo owner is still dropped, but a quote forces brackets around the name.
    QTest::newRow("dbo with a quote") << ss << "dbo"
                                      << "it's"
                                      << "[it's]";
    QTest::newRow("pg plain") << pg << "public"
                              << "calc_order"
                              << "public.calc_order";
    // PostgreSQL puts parts with capitals or blanks in double quotes. The plain and Cyrillic rows
    // stay unquoted.
    QTest::newRow("pg capitals and blanks") << pg << "my sch"
                                            << "Mixed"
                                            << "\"my sch\".\"Mixed\"";
    QTest::newRow("pg Cyrillic") << pg << "отчёты"
                                 << "Сводка"
                                 << "отчёты.Сводка";
  }
  void nameFromTheTree() {
    QFETCH(QString, dbms);
    QFETCH(QString, owner);
    QFETCH(QString, name);
    QFETCH(QString, objName);
    QCOMPARE(catalogue::RunCodeName(db::dialectFor(dbms), owner, name), objName);
  }

  // Procedures are called, functions selected, with named arguments; the batch runs as it
  // stands and gives what the object gives.
  void pgBatchRuns() {
    // Procedures are built as call with named arguments, each cast to its type. p_note comes as
    // 'n/a'::text rather than null.
    const QString proc = build("calc_order");
    QCOMPARE(proc, lines({"call public.calc_order(p_order_id => null::integer,",
                          "                       p_comment  => null::character varying,",
                          "                       p_total    => null::numeric,",
                          "                       p_note     => 'n/a'::text);"}));
    QString filled = proc;
    // Two placeholders are filled, order id 4 and comment 'x'. The procedure then returns one row
    // with its INOUT and OUT values, "x!" and "6.0". The unfilled call must also return one row.
    filled.replace("p_order_id => null::integer", "p_order_id => 4")
        .replace("p_comment  => null::character varying", "p_comment  => 'x'");
    auto rows = runBatch(m_pg, filled);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].size(), 2); // the INOUT and the OUT parameter
    QCOMPARE(rows[0][0].toString(), QString("x!"));
    QCOMPARE(rows[0][1].toString(), QString("6.0"));
    QCOMPARE(runBatch(m_pg, proc).size(), 1);

    // Functions are built as select. rate gives 2.5 with every argument null.
    const QString fn = build("public.rate");
    QCOMPARE(fn, lines({"select public.rate(p_amount => null::numeric,",
                        "                   p_code   => null::character varying);"}));
    rows = runBatch(m_pg, fn);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), QString("2.5"));

    // "NoProc", given unquoted, resolves to public.noproc. The quoted Cyrillic schema comes back
    // quoted, along with the name and the argument, and an argument shows 2024 instead of null.
    QCOMPARE(build("noargs"), lines({"select public.noargs();"}));
    QCOMPARE(build("NoProc"), lines({"call public.noproc();"}));
    QCOMPARE(build("\"Отчёты\".Сводка"), lines({"select \"Отчёты\".\"Сводка\"(\"за_год\" => 2024);"}));
    // The variadic parameter keeps its keyword in the named form and is cast to an array type. The
    // unnamed parameters on the next row are passed by position.
    QCOMPARE(build("vari"), lines({"select public.vari(n             => null::integer,",
                                   "                   variadic vals => null::numeric[]);"}));
    QCOMPARE(build("unnamed"), lines({"select public.unnamed(null::integer,", "                      null::text);"}));
    // No result is checked here. Each built batch only has to run without throwing.
    for (const char* name : {"noargs", "NoProc", "\"Отчёты\".Сводка", "vari", "unnamed"})
      runBatch(m_pg, build(QString::fromUtf8(name)));
  }

  void pgOverloads() {
    // Each overload gets its own statement, separated by a blank line. The parameter name B needs
    // quotes.
    const QString code = build("over");
    QCOMPARE(code, lines({"select public.over(a => null::integer);", "", "select public.over(a   => null::text,",
                          "                   \"B\" => null::text);"}));
    db::Cursor cursor(m_pg, code);
    int sets = 0;
    // Result sets are counted. One per overload must come back, two in all.
    for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;)
      sets += e == db::Cursor::Event::ResultSet;
    QCOMPARE(sets, 2);
  }

  void notFound_data() {
    QTest::addColumn<QString>("name");
    // Every row, including the empty name, the set-returning function, four-part and overlong
    // names, and a name with a quote, must fail with the same not-found text and never build.
    QTest::newRow("no such name") << "public.nothing";
    QTest::newRow("set-returning function") << "setf";
    QTest::newRow("a table's function, not a name") << "pg_catalog.now()";
    QTest::newRow("empty") << "";
    QTest::newRow("unclosed quote") << "\"abc";
    QTest::newRow("four parts") << "a.b.c.d";
    QTest::newRow("longer than the server's names") << QString(130, 'n');
    QTest::newRow("quote in an unquoted name") << "x'; drop table t; --";
  }
  void notFound() {
    QFETCH(QString, name);
    QCOMPARE(failure(name), kNotFound);
  }

  void sqliteHasNoProcedures() {
    const QString file = testenv::tempPath("runcode.sqlite");
    // SQLite has only the view here. Reading a run code must throw not-found, and QFAIL marks any
    // build.
    QVERIFY(testenv::sqliteExec(file, "create view v as select 1 as a;"));
    db::Connection lite;
    lite.open(testenv::sqliteConnectionString(file));
    try {
      catalogue::ReadRunCode(lite, "main.v");
      QFAIL("built");
    } catch (const std::exception& e) {
      QCOMPARE(QString::fromUtf8(e.what()), kNotFound);
    }
  }

  // Ctrl+Enter in the tree opens a new query window with the focused entry's call; the name
  // that needs quotes resolves to itself.
  void treeOpensAWindow() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    TCataloguePanel* panel = f.CataloguePanel;
    // The run-code action stays disabled until connected and while no row is current. It becomes
    // enabled once a row is focused.
    QVERIFY(!testenv::action(panel, "mnObjRunCode")->isEnabled());
    connect(f);
    panel->PrcVT->setCurrentIndex(QModelIndex());
    QVERIFY(!testenv::action(panel, "mnObjRunCode")->isEnabled());
    panel->PrcVT->setCurrentIndex(rowOf(f, "my sch.it's.odd ]"));
    QVERIFY(testenv::action(panel, "mnObjRunCode")->isEnabled());
    QApplication::setActiveWindow(&f);
    panel->PrcVT->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(ui.boxes.size(), 0);
    const QList<TEditForm*> forms = f.EditForms();
    // EditForms counts the main window's own query window as well, so 2 means exactly one new
    // window opened.
    QCOMPARE(forms.size(), 2);
    TEditForm* w = forms.last();
    QVERIFY(w->isVisible());
    const QString code = lines({"select \"my sch\".\"it's.odd ]\"(\"Ab c\" => null::integer);"});
    QCOMPARE(QString::fromUtf8(w->SynEdit->Utf8Text()), code);
    // The caret sits at the start, no file name is set, and "Строк: 2" counts the empty line after
    // the final CRLF. The window's text must run against the server as built.
    QCOMPARE(w->SynEdit->CaretLine(), 0);
    QCOMPARE(w->SynEdit->CaretColumn(), 0);
    QVERIFY(w->FileName().isEmpty());
    QCOMPARE(w->StatusBar->panelText(0), QString("Строк: 2"));
    QCOMPARE(runBatch(m_pg, code).size(), 1);

    // The query window's entry point, with the name as the user selected it.
    f.CataloguePanel->ShowObjRunCode("public.rate");
    QCOMPARE(f.EditForms().size(), 3);
    QVERIFY(QString::fromUtf8(f.EditForms().last()->SynEdit->Utf8Text()).startsWith("select public.rate("));

    // Clearing the panel disables the action again.
    f.CataloguePanel->ClearContent();
    QVERIFY(!testenv::action(panel, "mnObjRunCode")->isEnabled());
  }

  void failureShowsABoxAndNoWindow() {
    ScriptedUi ui;
    TMainForm f;
    connect(f);
    // A name that cannot be built opens no window. The box prefixes the builder's message with the
    // name.
    f.CataloguePanel->ShowObjRunCode("setf");
    QCOMPARE(f.EditForms().size(), 1);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ui.boxes[0].text, "Ошибка при построении кода вызова setf:\r\n" + kNotFound);
  }

  void noConnection() {
    ScriptedUi ui;
    TMainForm f;
    // Never connected, the entry from an object list file: the box says what is missing.
    TPrcInfo entry;
    entry.Owner = "dbo";
    entry.Name = "CalcOrder";
    entry.Definition = QStringLiteral("create procedure CalcOrder as select 1");
    const QString path = testenv::tempPath("runcode.dbl");
    // Saved to an object list file, so the entry reaches the tree with no database connection ever
    // opened.
    objectlist::Save(path, {&entry});
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.LoadFromFile(path));
    f.CataloguePanel->PrcVT->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.EditForms().size(), 1);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ui.boxes[0].text,
             QString("Ошибка при построении кода вызова CalcOrder:\r\nСоединение с базой данных отсутствует."));
    // A connection the server dropped: the connection test says so, and no window opens.
    connect(f);
    // The backend is ended from another session, so the window's own connection is dropped by the
    // server. The second box carries only the missing-connection text, with no prefix naming the
    // object.
    const QString pid = f.Connection.DB.query("select pg_backend_pid()").value(0).value(0).toString();
    QVERIFY(testenv::pgExec("select pg_terminate_backend(" + pid + ")"));
    f.CataloguePanel->ShowObjRunCode("rate");
    QCOMPARE(f.EditForms().size(), 1);
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(ui.boxes[1].text, QString("Соединение с базой данных отсутствует."));
  }
};

TARVENIX_TEST_MAIN(TestRunCode)
#include "tst_runcode.moc"
