/*
 * Tests how the main form's procedure tree drives the editor. Moving the tree's current index
 * loads that entry's definition into the main editor's preview, turns a SQL Server-kind create
 * statement into alter, remembers the caret line per entry and asks before typed text is replaced.
 * Entries come straight from offlineCatalogue with no connection, from a PostgreSQL database made
 * once in initTestCase, or from a SQLite file. ScriptedUi answers message boxes, file names and
 * dialogs and records what was asked. The last tests re-read single objects from the server and
 * check the dialect's statements.
 */
#include <QMenu>
#include <QScrollArea>
#include <QTreeView>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/prctreemodel.h"
#include "common/statuspanels.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "results/resultpanel.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// Scans the model's top-level rows in column 0 and returns the first whose entry has the name, or
// an invalid index when none matches, so focusing an unknown name clears the current row.
QModelIndex rowOf(TMainForm& f, const QString& name) {
  for (int r = 0; r < f.CataloguePanel->PrcModel->rowCount(); ++r) {
    const QModelIndex index = f.CataloguePanel->PrcModel->index(r, 0);
    if (f.CataloguePanel->PrcModel->Entry(index)->Name == name) return index;
  }
  return {};
}

// An empty name clears the current index, which leaves the tree with no focused node; setting the
// current index is what makes the preview load the entry.
void focus(TMainForm& f, const QString& name) {
  f.CataloguePanel->PrcVT->setCurrentIndex(name.isEmpty() ? QModelIndex() : rowOf(f, name));
}

// PrcList owns each entry through its unique_ptr, while PrcDict keeps a raw pointer under
// GetKey(); the dictionary insert must come before the move, since info is empty afterwards.
void addEntry(TMainForm& f, const QString& name, const QString& definition) {
  auto info = std::make_unique<TPrcInfo>();
  info->Owner = "dbo";
  info->Name = name;
  info->Definition = definition;
  f.Catalogue.PrcDict.insert(info->GetKey(), info.get());
  f.Catalogue.PrcList.push_back(std::move(info));
}

// Only the zero-based caret line is returned; the column is read and dropped.
int caretLine(TEditForm* w) {
  int line = 0, index = 0;
  w->SynEdit->getCursorPosition(&line, &index);
  return line;
}

// A catalogue read from nowhere (as from a file): the server is SQL Server's kind, whose
// sources become "alter" statements.
void offlineCatalogue(TMainForm& f) {
  QString longSource = "CREATE PROCEDURE dbo.A\nas\n";
  for (int i = 3; i <= 80; ++i) longSource += QString("  print %1\n").arg(i);
  addEntry(f, "A", longSource);
  // The comment's own "create" must survive: only the statement's keyword becomes alter.
  addEntry(f, "B", "-- create nothing here\ncreate function dbo.B() returns int as begin return 1 end");
  addEntry(f, "C", "");
  addEntry(f, "D", "CREATE VIEW D AS SELECT 1");
  addEntry(f, "E", "CREATE OR REPLACE FUNCTION public.e() RETURNS int LANGUAGE sql AS $$ select 1 $$");
  // Resetting after all entries are added lets rowOf find them among the model rows.
  f.CataloguePanel->PrcModel->Reset(false);
}

} // namespace

class TestOpening : public QObject {
  Q_OBJECT

  QString m_db;

private slots:
  // The second function's name carries a single quote, so reReadFromPostgres can exercise the
  // reload query's quoting.
  void initTestCase() {
    m_db = testenv::pgFreshDatabase("tvx_opening");
    QVERIFY(
        testenv::pgExec("create function public.f1() returns int language sql as $$ select 1 $$;\n"
                        "create function public.\"it's\"() returns int language sql as $$ select 2 $$;",
                        m_db));
  }

  void previewFollowsTheFocus() {
    TMainForm f;
    f.show();
    offlineCatalogue(f);
    TEditForm* e = f.EditForm;
    e->Panel->show();
    // Focusing A hides the panel shown just before and loads A as unmodified text whose create is
    // now alter, with the 81-line count from offlineCatalogue.
    focus(f, "A");
    QVERIFY(e->SynEdit->text().startsWith("alter PROCEDURE dbo.A\nas\n"));
    QVERIFY(e->Panel->isHidden());
    QVERIFY(!e->SynEdit->isModified());
    QCOMPARE(e->StatusBar->panelText(0), QString("Строк: 81"));

    focus(f, "B");
    QCOMPARE(e->SynEdit->text(),
             QString("-- create nothing here\nalter function dbo.B() returns int as begin return 1 end"));

    // Other servers' sources from a file run as they are.
    focus(f, "D");
    QCOMPARE(e->SynEdit->text(), QString("CREATE VIEW D AS SELECT 1"));
    focus(f, "E");
    QVERIFY(e->SynEdit->text().startsWith("CREATE OR REPLACE FUNCTION"));

    // An entry with an empty definition and no entry at all both leave the preview empty, and the
    // count falls to 0.
    focus(f, "C");
    QCOMPARE(e->SynEdit->text(), QString());
    f.ShowDefinition(nullptr);
    QCOMPARE(e->SynEdit->text(), QString());
    QCOMPARE(e->StatusBar->panelText(0), QString("Строк: 0"));
  }

  // What the user typed into the preview is not replaced unasked, neither by another entry
  // nor by the load after connecting again (Ctrl+D): the question of closing a window.
  void typedPreviewAsksBeforeItGoes() {
    // Created before the form, so each message box and file dialog the form opens is answered from
    // its lists and recorded in boxes.
    ScriptedUi ui;
    TMainForm f;
    f.show();
    // The window must be active so the key click reaches the focused editor.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    offlineCatalogue(f);
    TEditForm* e = f.EditForm;
    focus(f, "A");
    e->SynEdit->setFocus();
    // The caret sits at the start of the loaded text, so the typed x leads it and status panel 3
    // marks it modified.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QCOMPARE(e->StatusBar->panelText(3), QString("Изменён"));

    // Cancel keeps the text in view; the next entries keep it too, without asking again.
    ui.answers = {QMessageBox::Cancel};
    focus(f, "B");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Сохранение"));
    QCOMPARE(ui.boxes[0].text, QString("Текст запроса не сохранён в файле. Сохранить его?"));
    QCOMPARE(ui.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY(e->SynEdit->text().startsWith("xalter PROCEDURE dbo.A"));
    // A further focus change after Cancel asks nothing: boxes still holds one.
    focus(f, "D");
    QCOMPARE(ui.boxes.size(), 1);
    QVERIFY(e->SynEdit->text().startsWith("xalter PROCEDURE dbo.A"));

    // Typed again, it is asked about again; No lets the entry in, unchanged.
    e->SynEdit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y);
    ui.answers = {QMessageBox::No};
    // No drops the typed text, E loads, and the modified mark clears.
    focus(f, "E");
    QCOMPARE(ui.boxes.size(), 2);
    QVERIFY(e->SynEdit->text().startsWith("CREATE OR REPLACE FUNCTION public.e()"));
    QCOMPARE(e->StatusBar->panelText(3), QString());

    // Connecting again: Yes saves the text where the user says, before the load empties the
    // preview; the preview stays a window without a file.
    e->SynEdit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    const QString saved = testenv::tempPath("preview.sql");
    QFile::remove(saved);
    // The reconnect loads this file's catalogue; its only view's source is what the preview holds
    // at the end.
    const QString file = testenv::tempPath("reconnect.sqlite");
    QFile::remove(file);
    QVERIFY(testenv::sqliteExec(file, "create table t(a int); create view v as select a from t;"));
    ui.answers = {QMessageBox::Yes};
    // The save dialog that Yes leads to is answered with saved, so the typed text goes there.
    ui.fileNames = {saved};
    // The scripted connect dialog opens the connection itself and reports Accepted, so Ctrl+D goes
    // on to load the new catalogue.
    ui.onDialog = [&](QDialog*) {
      f.Connection.Open(testenv::sqliteConnectionString(file));
      return int(QDialog::Accepted);
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ui.dialogs, 1);
    QCOMPARE(ui.boxes.size(), 3);
    QCOMPARE(ui.boxes[2].caption, QString("Сохранение"));
    QFile out(saved);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QVERIFY(out.readAll().startsWith("zCREATE OR REPLACE FUNCTION public.e()"));
    // Saving from the preview does not bind it to the saved file.
    QVERIFY(e->FileName().isEmpty());
    QCOMPARE(e->SynEdit->text(), QString("CREATE VIEW v as select a from t"));
  }

  void caretLineIsRememberedPerEntry() {
    TMainForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    offlineCatalogue(f);
    TEditForm* e = f.EditForm;
    focus(f, "A");
    e->SynEdit->setCursorPosition(39, 0);
    focus(f, "B");
    QCOMPARE(caretLine(e), 0);
    focus(f, "A");
    QCOMPARE(caretLine(e), 39);
    // Centred in the view.
    const long onScreen = e->SynEdit->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    QVERIFY(onScreen > 2);
    QCOMPARE(e->SynEdit->firstVisibleLine(), int(39 - onScreen / 2));

    // Enter opens the entry in a window of its own, from the top; that window neither
    // takes nor gives a caret line.
    QTest::keyClick(f.CataloguePanel->PrcVT, Qt::Key_Return);
    QCOMPARE(f.EditForms().size(), 2);
    QPointer<TEditForm> w = f.EditForms().last();
    QVERIFY(w->isVisible());
    QVERIFY(w->SynEdit->text().startsWith("alter PROCEDURE dbo.A"));
    QCOMPARE(caretLine(w), 0);
    QVERIFY(!w->SynEdit->isModified());
    QCOMPARE(w->windowTitle(), QString("Tarvenix"));
    QCOMPARE(w->StatusBar->panelText(0), QString("Строк: 81"));
    w->close();
    // Closing deletes the window, so the guarded pointer goes null; QTRY_VERIFY waits for the
    // deletion in the event loop.
    QTRY_VERIFY(w.isNull());

    // Without a focused node Enter opens nothing.
    focus(f, "");
    // Triggered directly with no current index, the action opens no window.
    testenv::action(f.CataloguePanel, "mnNewEdit")->trigger();
    QCOMPARE(f.EditForms().size(), 1);
  }

  void reReadFromPostgres() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // ConnectWith fills the catalogue from the server, which enables the editor's reload action.
    QVERIFY(f.ConnectWith(testenv::pgConnectionString(m_db)));
    TEditForm* e = f.EditForm;
    QVERIFY(testenv::action(e, "actReloadInDB")->isEnabled());
    focus(f, "f1");
    TPrcInfo* info = f.CataloguePanel->FocusedPrcInfo();
    QVERIFY(info && info->Definition.toString().contains("select 1"));
    // The server's source already replaces the object: no "alter" is made of it.
    QVERIFY(e->SynEdit->text().startsWith("CREATE OR REPLACE FUNCTION public.f1()"));

    QVERIFY(
        testenv::pgExec("create or replace function public.f1() returns int language sql as $$ select 42 $$", m_db));
    // A caret line set by hand; the reload must reset it, and the caret, to 0.
    info->Line = 3;
    f.CataloguePanel->PrcVT->setFocus();
    // F5 on the tree re-reads the focused object; no message box means success, and lastText shows
    // a box's text on failure.
    QTest::keyClick(f.CataloguePanel->PrcVT, Qt::Key_F5);
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QVERIFY(info->Definition.toString().contains("select 42"));
    QVERIFY(e->SynEdit->text().contains("select 42"));
    QCOMPARE(info->Line, 0);
    QCOMPARE(caretLine(e), 0);

    // A quote in the name is written doubled.
    focus(f, "it's");
    // Succeeds only if the quote in the name is written doubled in the query.
    testenv::action(e, "actReloadInDB")->trigger();
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QVERIFY(e->SynEdit->text().contains("select 2"));

    focus(f, "f1");
    // After the drop the reload finds nothing: one critical error box, and the definition already
    // held is kept.
    QVERIFY(testenv::pgExec("drop function public.f1()", m_db));
    testenv::action(e, "actReloadInDB")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ui.boxes[0].text, QString("Ошибка при обновлении объекта:\r\nОбъект не обнаружен."));
    QVERIFY(info->Definition.toString().contains("select 42"));
  }

  void reReadFromSqlite() {
    ScriptedUi ui;
    const QString file = testenv::tempPath("opening.sqlite");
    QVERIFY(testenv::sqliteExec(file, "create table t(a int); create view v as select a from t;"));
    TMainForm f;
    QVERIFY(f.ConnectWith(testenv::sqliteConnectionString(file)));
    focus(f, "v");
    QCOMPARE(f.EditForm->SynEdit->text(), QString("CREATE VIEW v as select a from t"));
    // SQLite keeps a view's text as created, so the new source comes back exactly.
    QVERIFY(testenv::sqliteExec(file, "drop view v; create view v as select a + 1 as b from t;"));
    testenv::action(f.EditForm, "actReloadInDB")->trigger();
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QCOMPARE(f.EditForm->SynEdit->text(), QString("CREATE VIEW v as select a + 1 as b from t"));

    // "Перечитать из БД" is offered while there is a server to ask.
    QVERIFY(testenv::action(f.CataloguePanel, "mnReloadInfo")->isEnabled());
    // OnConnectStateChanged is called by hand after Close, and aboutToShow is emitted so the
    // tree's menu re-evaluates its actions before they are checked.
    f.Connection.Close();
    f.Connection.OnConnectStateChanged();
    emit f.CataloguePanel->findChild<QMenu*>("MenuPrcVT")->aboutToShow();
    QVERIFY(!testenv::action(f.CataloguePanel, "mnReloadInfo")->isEnabled());
    QVERIFY(!testenv::action(f.EditForm, "actReloadInDB")->isEnabled());
  }

  // Without a connection there is nothing to ask, and nothing is said.
  void reReadWithoutConnectionDoesNothing() {
    ScriptedUi ui;
    TMainForm f;
    offlineCatalogue(f);
    focus(f, "B");
    const QString before = f.CataloguePanel->FocusedPrcInfo()->Definition.toString();
    f.CataloguePanel->ReloadFocused();
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(f.CataloguePanel->FocusedPrcInfo()->Definition.toString(), before);
  }

  void reReadStatements() {
    // Each single quote is doubled inside the N'' literals: o'w becomes N'o''w'.
    QCOMPARE(db::dialectFor("Microsoft SQL Server").reloadObjectQuery("o'w", "n'm"),
             QString("select O.create_date,O.modify_date,C.definition from sys.all_objects O join sys.all_sql_modules "
                     "C on C.object_id=O.object_id where schema_name(O.schema_id)=N'o''w' and O.name=N'n''m'"));
    QVERIFY(db::dialectFor("Microsoft SQL Server").definitionNeedsAlter());
    QVERIFY(!db::dialectFor("PostgreSQL").definitionNeedsAlter());
    QVERIFY(!db::dialectFor("SQLite").definitionNeedsAlter());
  }
};

TARVENIX_TEST_MAIN(TestOpening)
#include "tst_opening.moc"
