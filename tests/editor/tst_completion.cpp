// Name completion: the typed name and the inserted text as pure rules, then the popup as the
// user drives it from a query window's editor (the editor keeps the keyboard throughout).
#include <QScreen>
#include <QTreeView>
#include <QtTest>

#include "../catalogue/treeprobe.h"
#include "app/mainform.h"
#include "editor/editform.h"
#include "editor/edittext.h"
#include "editor/objlistform.h"
#include "editor/synedit.h"
#include "testenv.h"

namespace {

void addTable(TMainForm& f, const QString& owner, const QString& name, bool view = false) {
  auto e = std::make_unique<TTableInfo>();
  e->Owner = owner;
  e->Name = name;
  e->IsView = view;
  f.Catalogue.TableList.push_back(std::move(e));
}

void addPrc(TMainForm& f, const QString& owner, const QString& name, bool func) {
  auto e = std::make_unique<TPrcInfo>();
  e->Owner = owner;
  e->Name = name;
  e->IsFunc = func;
  f.Catalogue.PrcList.push_back(std::move(e));
}

// The lists of a small SQL Server database, as a load leaves them.
void fillLists(TMainForm& f) {
  addTable(f, "dbo", "Accounts");
  addTable(f, "dbo", "customers");
  addTable(f, "dbo", "CUSTOMERS_OLD");
  addTable(f, "dbo", "CustTypes", true);
  addTable(f, "dbo", "Orders");
  addTable(f, "sales", "Orders");
  addTable(f, "DBO", "Ledger");
  addPrc(f, "dbo", "GetList", false);
  addPrc(f, "dbo", "fnTotal", true);
  addPrc(f, "rpt", "Daily", false);
  f.ObjListForm->SetRowCounts(int(f.Catalogue.TableList.size()), int(f.Catalogue.PrcList.size()));
}

TEditForm* typingWindow(TMainForm& f) {
  TEditForm* w = f.NewEditForm();
  w->show();
  QApplication::setActiveWindow(w);
  if (!QTest::qWaitForWindowActive(w)) return nullptr;
  w->SynEdit->setFocus();
  return w;
}

// Each key stroke is followed by what the event loop does before the next one (the editor
// tells of its changes when it paints).
void type(const QString& text) {
  for (QChar c : text) {
    QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QApplication::processEvents();
  }
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
  QApplication::processEvents();
}

// The selected row's name in the visible list; empty without one.
QString selectedName(TObjListForm* p) {
  QTreeView* v = p->GetActiveVT();
  const QModelIndexList rows = v->selectionModel()->selectedRows(0);
  return rows.isEmpty() ? QString() : rows.first().data().toString();
}

} // namespace

class TestCompletion : public QObject {
  Q_OBJECT

private slots:
  void typedName_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain") << "select * from cust"
                           << "cust";
    QTest::newRow("point breaks") << "dbo.Ord"
                                  << "Ord";
    QTest::newRow("after blank") << "from "
                                 << "";
    QTest::newRow("bracket") << "[cust"
                             << "cust";
    QTest::newRow("at sign and underscore") << "x=@var_1"
                                            << "@var_1";
    QTest::newRow("cyrillic") << "from Заказы"
                              << "Заказы";
    QTest::newRow("emoji") << "from t😀x"
                           << "t😀x";
    QTest::newRow("degree sign") << "a°bc"
                                 << "bc";
    QTest::newRow("line start") << ""
                                << "";
  }
  void typedName() {
    QFETCH(QString, line);
    QFETCH(QString, typed);
    QCOMPARE(TrailingName(line), typed);
  }

  void completionName_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("table");
    QTest::addColumn<bool>("function");
    QTest::addColumn<QString>("inserted");
    const int ss = int(ServerKind::SqlServer), pg = int(ServerKind::PostgreSQL), lite = int(ServerKind::SQLite);
    QTest::newRow("dbo table") << ss << "dbo"
                               << "Orders" << true << false << "Orders";
    QTest::newRow("other table") << ss << "sales"
                                 << "Orders" << true << false << "[sales].[Orders]";
    QTest::newRow("DBO is not dbo") << ss << "DBO"
                                    << "Orders" << true << false << "[DBO].[Orders]";
    QTest::newRow("dbo procedure") << ss << "dbo"
                                   << "GetList" << false << false << "GetList";
    QTest::newRow("dbo function") << ss << "dbo"
                                  << "fnTotal" << false << true << "dbo.fnTotal";
    QTest::newRow("other procedure") << ss << "rpt"
                                     << "Daily" << false << false << "rpt.Daily";
    QTest::newRow("pg public") << pg << "public"
                               << "orders" << true << false << "orders";
    QTest::newRow("pg quoted") << pg << "Sales"
                               << "Order Lines" << true << false << "\"Sales\".\"Order Lines\"";
    QTest::newRow("pg function") << pg << "rpt"
                                 << "total" << false << true << "rpt.total";
    QTest::newRow("sqlite main") << lite << "main"
                                 << "a\"b" << true << false << "\"a\"\"b\"";
  }
  void completionName() {
    QFETCH(int, server);
    QFETCH(QString, owner);
    QFETCH(QString, name);
    QFETCH(bool, table);
    QFETCH(bool, function);
    QFETCH(QString, inserted);
    QCOMPARE(CompletionName(ServerKind(server), owner, name, table, function), inserted);
  }

  // The list follows the typing while the editor keeps the keyboard.
  void followsTheTyping() {
    TMainForm f;
    fillLists(f);
    TEditForm* w = typingWindow(f);
    QVERIFY(w);
    TObjListForm* p = f.ObjListForm;
    type("select * from cust");
    key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(p->isVisible());
    QCOMPARE(p->GetActiveVT(), p->TVT);
    QCOMPARE(QApplication::focusWidget(), w->SynEdit);
    QCOMPARE(w->SynEdit->text(), QStringLiteral("select * from cust")); // no blank typed
    QCOMPARE(selectedName(p), QStringLiteral("customers"));
    type("o");
    QCOMPARE(selectedName(p), QStringLiteral("customers"));
    type("mers_");
    QCOMPARE(selectedName(p), QStringLiteral("CUSTOMERS_OLD"));
    type("x");
    QVERIFY(p->isVisible());
    QCOMPARE(selectedName(p), QString()); // nothing matches: open, nothing chosen
    for (int i = 0; i < 8; ++i) key(Qt::Key_Backspace);
    QCOMPARE(w->SynEdit->text(), QStringLiteral("select * from cus"));
    QVERIFY(p->isVisible());
    QCOMPARE(selectedName(p), QStringLiteral("customers"));
    for (int i = 0; i < 3; ++i) key(Qt::Key_Backspace);
    QVERIFY(p->isVisible()); // Backspace keeps it open with nothing typed
    QCOMPARE(selectedName(p), QString());
    type("a");
    QCOMPARE(selectedName(p), QStringLiteral("Accounts"));
    type(".");
    QVERIFY(!p->isVisible()); // a word break closes it
  }

  // Enter and Down go to the list, never to the editor; the choice replaces the typed name.
  void choosing() {
    TMainForm f;
    fillLists(f);
    TEditForm* w = typingWindow(f);
    QVERIFY(w);
    TObjListForm* p = f.ObjListForm;
    type("from dbo.Ord");
    key(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(selectedName(p), QStringLiteral("Orders"));
    key(Qt::Key_Down);
    QCOMPARE(p->TVT->currentIndex().row(), 5); // sales.Orders
    QCOMPARE(w->SynEdit->CaretLine(), 0);
    key(Qt::Key_Return);
    QVERIFY(!p->isVisible());
    QCOMPARE(w->SynEdit->text(), QStringLiteral("from dbo.[sales].[Orders]"));
    QCOMPARE(w->SynEdit->CaretColumn(), w->SynEdit->text().size());

    // A selection is the typed name and goes.
    w->SynEdit->setText(QStringLiteral("exec rpt.x"));
    w->SynEdit->setSelection(0, 5, 0, 10);
    key(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(p->GetActiveVT(), p->PVT);
    QCOMPARE(selectedName(p), QString());
    key(Qt::Key_End);
    QCOMPARE(selectedName(p), QStringLiteral("Daily"));
    key(Qt::Key_Enter);
    QCOMPARE(w->SynEdit->text(), QStringLiteral("exec rpt.Daily"));

    // Enter with nothing chosen closes the list and inserts nothing, no line break either.
    w->SynEdit->setText(QString());
    type("zz");
    key(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(p->isVisible());
    key(Qt::Key_Return);
    QVERIFY(!p->isVisible());
    QCOMPARE(w->SynEdit->text(), QStringLiteral("zz"));
    // Double click on a row chooses it.
    w->SynEdit->setText(QString());
    type("fn");
    key(Qt::Key_P, Qt::ControlModifier);
    QTreeView* v = p->PVT;
    const QRect cell = v->visualRect(v->model()->index(1, 0));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w->SynEdit->text(), QStringLiteral("dbo.fnTotal"));
  }

  // When the popup closes, and when it does not open at all.
  void closingAndEmptyLists() {
    TMainForm f;
    TEditForm* w = typingWindow(f);
    QVERIFY(w);
    TObjListForm* p = f.ObjListForm;
    key(Qt::Key_Space, Qt::ControlModifier); // nothing loaded
    QVERIFY(!p->isVisible());
    fillLists(f);
    // Ctrl+Alt+D leaves the caret where the table's name goes and opens the list there.
    key(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(w->SynEdit->text(), QStringLiteral("select top 1000 * from  order by 1 desc"));
    QCOMPARE(w->SynEdit->CaretColumn(), 23);
    QVERIFY(p->isVisible());
    key(Qt::Key_Escape);
    QVERIFY(!p->isVisible());
    QCOMPARE(w->SynEdit->text(), QStringLiteral("select top 1000 * from  order by 1 desc"));
    // A click into the editor closes it.
    key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(p->isVisible());
    QTest::mouseClick(w->SynEdit->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!p->isVisible());
    // So does closing the calling window; the list keeps its rows.
    key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(p->isVisible());
    w->SynEdit->setModified(false);
    QVERIFY(w->close());
    QVERIFY(!p->isVisible());
    QCOMPARE(p->RowCount(TObjListForm::Tables), 7);
    // Emptying the catalogue empties both lists.
    f.CataloguePanel->ClearContent();
    QCOMPARE(p->RowCount(TObjListForm::Tables), 0);
    QCOMPARE(p->RowCount(TObjListForm::Procedures), 0);
  }

  // At the screen's bottom-right corner the popup is moved to stay on the screen.
  void keptOnScreen() {
    TMainForm f;
    fillLists(f);
    TEditForm* w = typingWindow(f);
    QVERIFY(w);
    const QRect screen = w->screen()->availableGeometry();
    f.ObjListForm->Popup(w, TObjListForm::Tables, screen.bottomRight() - QPoint(5, 5));
    QVERIFY(screen.contains(f.ObjListForm->frameGeometry()));
    QVERIFY(f.ObjListForm->lbGrip->geometry().right() < f.ObjListForm->width());
  }

  // With no room below the caret's line, the list opens above it, never over it.
  void opensAboveTheLineNearTheBottom() {
    TMainForm f;
    fillLists(f);
    TEditForm* w = typingWindow(f);
    QVERIFY(w);
    TObjListForm* p = f.ObjListForm;
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY(screen.height() > p->height() * 3 / 2 + 20);
    // The window moved down until the first line stands a little more than the list's
    // height above the screen's bottom, less than that below it.
    const QPoint lineTop = w->SynEdit->viewport()->mapToGlobal(QPoint(0, 0));
    w->move(w->pos() + QPoint(0, screen.bottom() - p->height() / 2 - lineTop.y()));
    QTRY_COMPARE(w->SynEdit->viewport()->mapToGlobal(QPoint(0, 0)).y(), screen.bottom() - p->height() / 2);
    type("select * from cust");
    key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(p->isVisible());
    const long pos = w->SynEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int y = int(w->SynEdit->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int height = int(w->SynEdit->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0));
    const QRect line(w->SynEdit->viewport()->mapToGlobal(QPoint(0, y)), QSize(w->SynEdit->width(), height));
    QVERIFY2(!p->frameGeometry().intersects(line), qPrintable(QString("list %1-%2, line %3-%4")
                                                                  .arg(p->frameGeometry().top())
                                                                  .arg(p->frameGeometry().bottom())
                                                                  .arg(line.top())
                                                                  .arg(line.bottom())));
    QVERIFY(screen.contains(p->frameGeometry()));
    QCOMPARE(p->frameGeometry().bottom() + 1, line.top());
    w->SynEdit->setModified(false);
    w->close();
  }

  // After a load from the server, Ctrl+P offers what the load read.
  void offersTheLoadedCatalogue() {
    const QString db = testenv::pgFreshDatabase(QStringLiteral("tvx_completion"));
    QVERIFY(testenv::pgExec(QStringLiteral("create function report_total() returns int language sql as 'select 1';"
                                           "create procedure report_daily() language sql as 'select 1';"),
                            db));
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(db));
    QCOMPARE(f.ObjListForm->RowCount(TObjListForm::Procedures), int(f.Catalogue.PrcList.size()));
    TEditForm* w = typingWindow(f);
    QVERIFY(w);
    type("select report_t");
    key(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(selectedName(f.ObjListForm), QStringLiteral("report_total"));
    key(Qt::Key_Return);
    QCOMPARE(w->SynEdit->text(), QStringLiteral("select report_total"));
  }
};

TARVENIX_TEST_MAIN(TestCompletion)
#include "tst_completion.moc"
