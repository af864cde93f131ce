// Narrowing the catalogue as the user does: the owner box, the filter dialog (F7), the name
// box's search, marks with their keys, and bookmarks kept across runs.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/filterform.h"
#include "catalogue/prctreemodel.h"
#include "catfixture.h"
#include "common/statuspanels.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "scriptedui.h"
#include "testenv.h"
#include "treeprobe.h"

namespace {

QString g_pgDb;

TCataloguePanel& panel(TMainForm& f) { return *f.CataloguePanel; }

// Keys to the focused widget of the active window, where the user's keys go.
void keys(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, mods);
}

// Plays the user in the filter dialog: types the texts into its edits, sets the check box,
// and ends with the button.
struct FilterDialogScript {
  FilterDialogScript(const QString& code, const QString& name, bool regex) : code(code), name(name), regex(regex) {}
  QString code, name;
  bool regex = false;
  const char* button = "btnOK";
  QString caption;
  QString shownCode; // what the dialog held when it opened

  int operator()(QDialog* dialog) {
    auto* form = static_cast<TFilterForm*>(dialog);
    caption = form->windowTitle();
    form->show();
    QApplication::setActiveWindow(form);
    if (!QTest::qWaitForWindowActive(form)) return QDialog::Rejected;
    shownCode = form->edStrInCode->text();
    // The code edit has the focus; Tab goes on to the name edit.
    QLineEdit* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit != form->edStrInCode) return QDialog::Rejected;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, code);
    QTest::keyClick(edit, Qt::Key_Tab);
    form->edStrInName->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), name);
    if (form->chUseRegExpr->isChecked() != regex) form->chUseRegExpr->click();
    QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
    // The window manager gives the activation back to the window under the dialog.
    QApplication::setActiveWindow(form->parentWidget()->window());
    return form->result();
  }
};

// Picks an owner with the keys, as the user does after clicking the box (choosing one moves
// the focus on to the name box).
void chooseOwner(TMainForm& f, const QString& owner) {
  QComboBox* box = f.CataloguePanel->cbOwner;
  for (int i = 0; i < box->count() && box->currentText() != owner; ++i) {
    box->setFocus();
    keys(Qt::Key_Down);
  }
  QCOMPARE(box->currentText(), owner);
}

QString statusShown(TMainForm& f) { return panel(f).MainStatusBar->panelText(2); }

} // namespace

class TestFilter : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    testenv::init();
    g_pgDb = catfixture::createPgCatalogue("tvx_filter");
    QVERIFY(!g_pgDb.isEmpty());
    // A source where a pattern that backtracks without end meets a long run of a's.
    QVERIFY(testenv::pgExec(QString("create function public.many_a() returns text language sql as $$ select '%1b' $$")
                                .arg(QString(3000, 'a')),
                            g_pgDb));
  }

  // Owner box and the dialog together: the owner chosen with the keys, then F7 in the tree, a
  // code text typed in other case; the search box gets the text, the button shows the state.
  void ownerAndPlainFilter() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    QString handedOver;
    connect(&panel(f), &TCataloguePanel::SearchTextChosen, [&](const QString& t) { handedOver = t; });
    chooseOwner(f, "app");
    QCOMPARE(shownKeys(f), (QStringList{"app.doit", "app.only_funcs", "app.other"}));
    QCOMPARE(QApplication::focusWidget(), panel(f).cbPrcName);

    FilterDialogScript script{"LEAF(", "", false};
    ui.onDialog = std::ref(script);
    panel(f).PrcVT->setFocus();
    keys(Qt::Key_F7);
    QCOMPARE(script.caption, QString("Фильтр"));
    QCOMPARE(shownKeys(f), (QStringList{"app.doit", "app.only_funcs"}));
    QVERIFY(panel(f).btnFilter->isChecked());
    QCOMPARE(statusShown(f), QString("Показано: 2 (Фильтр)"));
    QCOMPARE(handedOver, QString("LEAF("));
    QCOMPARE(QApplication::focusWidget(), panel(f).PrcVT);
    // The focus moved to a shown entry, which the preview shows.
    QVERIFY(shownKeys(f).contains(panel(f).FocusedPrcInfo()->GetKey()));
    QVERIFY(f.EditForm->SynEdit->text().contains("leaf(", Qt::CaseInsensitive));

    // The caption tells that the filter is on; "Снять" switches it off and keeps the texts.
    script.button = "btnReset";
    keys(Qt::Key_F7);
    QCOMPARE(script.caption, QString("Фильтр (устанволен)"));
    QCOMPARE(shownKeys(f).size(), 3);
    QVERIFY(!panel(f).btnFilter->isChecked());
    QCOMPARE(f.Catalogue.Filter.StrInCode, QString("LEAF("));
    script.button = "btnCancel";
    keys(Qt::Key_F7);
    QCOMPARE(script.shownCode, QString("LEAF("));
    QVERIFY(!f.Catalogue.Filter.IsOn);

    // Both texts empty: the filter goes off.
    script = FilterDialogScript{"", "", false};
    f.Catalogue.Filter.IsOn = true;
    keys(Qt::Key_F7);
    QVERIFY(!f.Catalogue.Filter.IsOn);
    QVERIFY(ui.boxes.isEmpty());
  }

  // Patterns are case-sensitive unless they say otherwise, Cyrillic included; plain texts
  // ignore case.
  void nameAndCodeTests_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("pattern keeps case") << "^banana"
                                        << "" << true << QStringList{};
    QTest::newRow("pattern (?i)") << "(?i)^banana"
                                  << "" << true << QStringList{"public.Banana"};
    QTest::newRow("cyrillic pattern (?i)") << "(?i)^сВОДКА$"
                                           << "" << true << QStringList{"отчёты.Сводка"};
    QTest::newRow("cyrillic plain") << "сВОДКА"
                                    << "итого" << false << QStringList{"отчёты.Сводка"};
    QTest::newRow("name and code") << "o"
                                   << "(?i)PERFORM\\s+\"?mixed" << true << QStringList{"app.doit"};
    QTest::newRow("plain is no pattern") << ""
                                         << "+ 1 $" << false << QStringList{"public.leaf"};
  }
  void nameAndCodeTests() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(bool, regex);
    QFETCH(QStringList, shown);
    ScriptedUi ui;
    TMainForm f;
    f.show();
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    f.Catalogue.Filter = TFilter{true, code, name, regex};
    panel(f).ApplyFilter();
    QCOMPARE(shownKeys(f), shown);
    QVERIFY(ui.boxes.isEmpty());
    if (shown.isEmpty()) {
      // Nothing shows: nothing is focused, and the preview is empty.
      QVERIFY(!panel(f).PrcVT->currentIndex().isValid());
      QVERIFY(f.EditForm->SynEdit->text().isEmpty());
    }
  }

  // A pattern that does not compile, or that backtracks without end, gives the box and leaves
  // the filter off with the owner still applied.
  void badPatterns_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("(") << "(";
    QTest::newRow("[z-a]") << "[z-a]";
    QTest::newRow("\\") << "\\";
    QTest::newRow("(a+)+$") << "(a+)+$";
  }
  void badPatterns() {
    QFETCH(QString, code);
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    chooseOwner(f, "public");
    const QStringList publicKeys = shownKeys(f);
    FilterDialogScript script{code, "", true};
    ui.onDialog = std::ref(script);
    panel(f).PrcVT->setFocus();
    keys(Qt::Key_F7);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(ui.boxes[0].text.startsWith("Ошибка при наложении фильтра:\r\n"), qPrintable(ui.boxes[0].text));
    QVERIFY(!f.Catalogue.Filter.IsOn);
    QVERIFY(!panel(f).btnFilter->isChecked());
    QCOMPARE(shownKeys(f), publicKeys);
    QCOMPARE(statusShown(f), QString("Показано: %1").arg(publicKeys.size()));
  }

  // The name box finds the first name with the typed start, hidden or not; Enter goes on to
  // the tree, and leaving the box empties it.
  void nameSearch() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    f.Catalogue.Filter = TFilter{true, "", "chain", false};
    panel(f).ApplyFilter();
    panel(f).cbPrcName->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "APP");
    QCOMPARE(panel(f).FocusedPrcInfo()->GetKey(), QString("public.apple"));
    // The hidden entry found shows, with the focus on it.
    QCOMPARE(shownKeys(f).size(), catfixture::ChainLength + 1);
    QVERIFY(shownKeys(f).contains("public.apple"));
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QCOMPARE(panel(f).FocusedPrcInfo()->GetKey(), QString("public.apple"));
    // The next one found takes its place: the first goes back into hiding.
    for (int i = 0; i < 4; ++i) keys(Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), "ban");
    QCOMPARE(panel(f).FocusedPrcInfo()->GetKey(), QString("public.Banana"));
    QCOMPARE(shownKeys(f).size(), catfixture::ChainLength + 1);
    QVERIFY(!shownKeys(f).contains("public.apple"));
    keys(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), panel(f).PrcVT);
    QCOMPARE(panel(f).cbPrcName->currentText(), QString());
  }

  // Marks: Space on the focused top-level row, Ctrl+Space and Shift+Space on all, Alt+Down and
  // Alt+Up around the end and onto hidden rows; a callee row takes no mark.
  void marks() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    TCataloguePanel& p = panel(f);
    QTreeView* vt = p.PrcVT;
    vt->setFocus();
    const int rows = p.PrcModel->rowCount();
    const QString third = p.PrcModel->Entry(p.PrcModel->index(3, 0))->GetKey();
    vt->setCurrentIndex(p.PrcModel->index(3, 0));
    keys(Qt::Key_Space);
    vt->setCurrentIndex(p.PrcModel->index(7, 0));
    keys(Qt::Key_Space);
    keys(Qt::Key_Space);
    keys(Qt::Key_Space);
    QCOMPARE(p.SelCount(), 2);
    QCOMPARE(p.MainStatusBar->panelText(3), QString("Выделено: 2"));
    QVERIFY(p.PrcModel->index(7, 0).data(Qt::FontRole).value<QFont>().bold());
    keys(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(vt->currentIndex().row(), 3);
    keys(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(vt->currentIndex().row(), 7);
    // A marked entry the filter hides is reached too.
    f.Catalogue.Filter = TFilter{true, "", "banana", false};
    p.ApplyFilter();
    vt->setCurrentIndex(rowOf(f, "public.Banana"));
    keys(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(p.FocusedPrcInfo()->GetKey(), third);
    QCOMPARE(shownKeys(f).size(), 2);
    QCOMPARE(p.MainStatusBar->panelText(2), QString("Показано: 2 (Фильтр)"));
    // Ctrl+Space marks every entry, hidden ones too; Shift+Space none.
    keys(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(p.MainStatusBar->panelText(3), QString("Выделено: %1").arg(rows));
    keys(Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(p.SelCount(), 0);
    QCOMPARE(p.MainStatusBar->panelText(3), QString());
    // With no mark the walk stays where it is.
    const QModelIndex banana = rowOf(f, "public.Banana");
    vt->setCurrentIndex(banana);
    keys(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(vt->currentIndex(), banana);

    // Alt+F7 switches the filter off; a callee row takes no mark but copies its name.
    keys(Qt::Key_F7, Qt::AltModifier);
    QVERIFY(!f.Catalogue.Filter.IsOn);
    const QModelIndex doit = rowOf(f, "app.doit");
    vt->setCurrentIndex(doit);
    keys(Qt::Key_Right);
    QTRY_COMPARE(p.PrcModel->rowCount(doit), 3);
    vt->setCurrentIndex(p.PrcModel->index(2, 0, doit));
    keys(Qt::Key_Space);
    QCOMPARE(p.SelCount(), 0);
    keys(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("leaf"));
    // Alt+Down from a callee row goes on past its top-level row; back up reaches that row.
    keys(Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(p.SelCount(), 0);
    vt->setCurrentIndex(doit);
    keys(Qt::Key_Space);
    vt->setCurrentIndex(p.PrcModel->index(2, 0, doit));
    keys(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(vt->currentIndex(), doit);
    QVERIFY(ui.boxes.isEmpty());
  }

  // The tree menu offers what applies to what is focused.
  void treeMenuEnabling() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    TCataloguePanel& p = panel(f);
    emit p.findChild<QMenu*>("MenuPrcVT")->aboutToShow();
    for (QAction* a : {testenv::action(&p, "mnNewEdit"), testenv::action(&p, "mnSelectNode"),
                       testenv::action(&p, "mnExpand"), testenv::action(&p, "mnReloadInfo"),
                       testenv::action(&p, "mnResetFilter"), testenv::action(&p, "mnCollapseAll")})
      QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(testenv::action(&p, "mnFilter")->isEnabled());
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    f.Catalogue.Filter = TFilter{true, "", "leaf", false};
    p.ApplyFilter();
    emit p.findChild<QMenu*>("MenuPrcVT")->aboutToShow();
    for (QAction* a : {testenv::action(&p, "mnNewEdit"), testenv::action(&p, "mnSelectNode"),
                       testenv::action(&p, "mnExpand"), testenv::action(&p, "mnReloadInfo"),
                       testenv::action(&p, "mnResetFilter"), testenv::action(&p, "mnCollapseAll")})
      QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
  }

  // Bookmarks live in the settings under PrcNames, one value name each, and come back in the
  // next run; names may hold any character.
  void bookmarks() {
    platform::Settings& settings = platform::Settings::instance();
    const platform::Settings::Key key = platform::programKey({"PrcNames"});
    settings.deleteKey(key);
    const QStringList odd{"a\\b", "c/d", "e=f", "g\nh"};
    {
      ScriptedUi ui;
      TMainForm f;
      showActive(f);
      TCataloguePanel& p = panel(f);
      QComboBox* box = p.cbPrcName;
      box->setFocus();
      auto add = [&](const QString& text) {
        box->setEditText(text);
        emit p.findChild<QMenu*>("MenuPrcName")->aboutToShow();
        const bool offered = testenv::action(&p, "mnAddBookmark")->isEnabled();
        if (offered) testenv::action(&p, "mnAddBookmark")->trigger();
        return offered;
      };
      QVERIFY(add("abc"));
      QVERIFY(!add("Abc"));
      QVERIFY(add("Zed"));
      QVERIFY(add("bee"));
      for (const QString& name : odd) QVERIFY(add(name));
      QCOMPARE(box->itemText(0), QString("a\\b"));
      QCOMPARE(box->itemText(1), QString("abc"));
      box->setEditText("ZED");
      emit p.findChild<QMenu*>("MenuPrcName")->aboutToShow();
      QVERIFY(testenv::action(&p, "mnDeleteBookmark")->isEnabled());
      QVERIFY(!testenv::action(&p, "mnAddBookmark")->isEnabled());
      testenv::action(&p, "mnDeleteBookmark")->trigger();
      QCOMPARE(box->count(), 2 + odd.size());
    }
    platform::Settings::resetInstance();
    {
      ScriptedUi ui;
      TMainForm f;
      QStringList items;
      for (int i = 0; i < panel(f).cbPrcName->count(); ++i) items << panel(f).cbPrcName->itemText(i);
      QCOMPARE(items, (QStringList{"a\\b", "abc", "bee", "c/d", "e=f", "g\nh"}));
      // The last one deleted leaves the key, empty.
      for (int i = items.size(); i > 0; --i) {
        panel(f).cbPrcName->setEditText(items[i - 1]);
        emit panel(f).findChild<QMenu*>("MenuPrcName")->aboutToShow();
        testenv::action(&panel(f), "mnDeleteBookmark")->trigger();
      }
    }
    QVERIFY(platform::Settings::instance().hasKey(key));
    QVERIFY(platform::Settings::instance().valueNames(key).isEmpty());

    // Many of them: one rewrite of the store each time, and all come back.
    {
      ScriptedUi ui;
      TMainForm f;
      QStringList many;
      for (int i = 0; i < 9999; ++i) many << QString("bm_%1").arg(i, 5, 10, QChar('0'));
      panel(f).cbPrcName->addItems(many);
      // The last one added through the menu saves them all.
      panel(f).cbPrcName->setEditText("bm_09999");
      emit panel(f).findChild<QMenu*>("MenuPrcName")->aboutToShow();
      testenv::action(&panel(f), "mnAddBookmark")->trigger();
    }
    platform::Settings::resetInstance();
    {
      TMainForm f;
      QCOMPARE(panel(f).cbPrcName->count(), 10000);
      QCOMPARE(panel(f).cbPrcName->currentText(), QString());
    }
    platform::Settings::instance().deleteKey(key);
  }

  // From the docked query window: "Поиск по всем объектам" filters by the selected text and
  // puts it into the window's search box; Alt+Down there walks the marks; "Код вызова
  // объекта" builds the call of the selected name in a new window.
  void fromTheQueryWindow() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    TEditForm* e = f.EditForm;
    e->SynEdit->SetUtf8Text("x perform public.LEAF( y");
    e->SynEdit->setSelection(0, 2, 0, 22);
    emit e->findChild<QMenu*>("MenuEdit")->aboutToShow();
    testenv::action(e, "mnFilter")->trigger();
    QVERIFY(f.Catalogue.Filter.IsOn);
    QCOMPARE(f.Catalogue.Filter.StrInCode, QString("perform public.LEAF("));
    QCOMPARE(shownKeys(f), (QStringList{"app.doit", "app.only_funcs"}));
    QCOMPARE(e->findChild<QComboBox*>("cbFind")->currentText(), QString("perform public.LEAF("));
    QVERIFY(panel(f).btnFilter->isChecked());

    panel(f).ResetFilter();
    f.Catalogue.PrcDict.value("public.leaf")->Selected = true;
    panel(f).SetSelCount(1);
    panel(f).PrcVT->setCurrentIndex(panel(f).PrcModel->index(0, 0));
    e->SynEdit->setFocus();
    keys(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(panel(f).FocusedPrcInfo()->GetKey(), QString("public.leaf"));

    const int windows = f.EditForms().size();
    e->SynEdit->setText("  app.other  ");
    e->SynEdit->selectAll();
    emit e->findChild<QMenu*>("MenuEdit")->aboutToShow();
    testenv::action(e, "mnObjRunCode")->trigger();
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(f.EditForms().size(), windows + 1);
    QVERIFY(f.EditForms().last()->SynEdit->text().contains("call app.other("));
  }

  // The SQLite catalogue (views and triggers) filters the same way.
  void sqliteCatalogue() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    const QString file = catfixture::createSqliteCatalogue(testenv::tempPath("filter.sqlite"));
    connectAndLoad(f, testenv::sqliteConnectionString(file));
    QVERIFY(shownKeys(f).size() >= 3);
    f.Catalogue.Filter = TFilter{true, "ДОБАВЛЕНО", "", false};
    panel(f).ApplyFilter();
    QCOMPARE(shownKeys(f).size(), 1);
    QVERIFY(shownKeys(f)[0].endsWith("items_ai"));
  }
};

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"
