// The catalogue in the main window, driven as the user drives it: loading after a
// connection, Esc, refresh, the tree's order, expansion and F4, the object list file through
// the Open and Save actions, and the command line.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "app/commandline.h"
#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/objectlist.h"
#include "catalogue/prctreemodel.h"
#include "catfixture.h"
#include "common/statuspanels.h"
#include "connection/connectform.h"
#include "db/connection.h"
#include "db/value.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "scriptedui.h"
#include "testenv.h"
#include "treeprobe.h"

namespace {

QString g_pgDb;

// Collects what a widget was asked to repaint.
class PaintWatcher : public QObject {
public:
  explicit PaintWatcher(QWidget* w) { w->installEventFilter(this); }
  QRegion region;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

QStringList ownerItems(TMainForm& f) {
  QStringList out;
  for (int i = 0; i < f.CataloguePanel->cbOwner->count(); ++i) out << f.CataloguePanel->cbOwner->itemText(i);
  return out;
}

void clickHeader(TMainForm& f, int section) {
  QHeaderView* h = f.CataloguePanel->PrcVT->header();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 10, 5));
}

struct FileEntry {
  QString owner;
  QString name;
  double created;
};

// Writes an object list file of entries whose source is "create procedure <name>".
QString writeCatalogueFile(const QString& fileName, const std::vector<FileEntry>& specs) {
  std::vector<TPrcInfo> entries(specs.size());
  std::vector<const TPrcInfo*> pointers;
  for (size_t i = 0; i < specs.size(); ++i) {
    TPrcInfo& e = entries[i];
    e.Owner = specs[i].owner;
    e.Name = specs[i].name;
    e.CreateDate = specs[i].created;
    e.ModifyDate = specs[i].created + 1;
    e.Definition = "create procedure " + e.Name;
    pointers.push_back(&e);
  }
  const QString path = testenv::tempPath(fileName);
  objectlist::Save(path, pointers);
  return path;
}

QStringList fileKeys(const QString& path) {
  TPrcList list;
  TPrcDict dict;
  objectlist::Load(path, list, dict);
  QStringList out;
  for (const auto& e : list) out << e->GetKey();
  return out;
}

double day(int y, int m, int d) { return db::toOleDate(QDate(y, m, d), 0.0); }

// Another session holds pg_proc locked until release(); a timer counts how often this thread
// serves its events meanwhile; after a second Esc goes where the user's keys go, and the
// time from then on tells how soon the held-up call gave up.
struct HeldUpServer {
  db::Connection locker;
  QTimer ticker;
  int ticks = 0;
  QElapsedTimer sinceEscape;
  bool frozenAtEscape = false;

  explicit HeldUpServer(TMainForm& f) {
    locker.open(testenv::pgConnectionString(g_pgDb));
    locker.execute("begin; lock table pg_catalog.pg_proc in access exclusive mode");
    QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
    ticker.start(50);
    QTimer::singleShot(1000, &f, [this, &f] {
      frozenAtEscape = f.IsFrozen();
      sinceEscape.start();
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Escape);
    });
  }
  void release() { locker.execute("rollback"); }
  // Esc came, the call gave up within a second of it, and the window kept serving events.
  bool gaveUpAtOnce() const { return sinceEscape.isValid() && sinceEscape.elapsed() < 1000 && ticks >= 10; }
};

} // namespace

class TestPrcTree : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    g_pgDb = catfixture::createPgCatalogue("tvx_catalogue_tree");
    QVERIFY(!g_pgDb.isEmpty());
  }
  void init() {
    QFile::remove(platform::Settings::instance().filePath());
    platform::Settings::resetInstance();
  }

  void loadShowsTheCatalogue() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    QVERIFY(ui.boxes.isEmpty());
    const int n = catfixture::pgEntryCount();
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), n);
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: %1").arg(n));
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(2), QString("Показано: %1").arg(n));
    QCOMPARE(ownerItems(f), (QStringList{"<Все>", "app", "public", "отчёты"}));
    QCOMPARE(f.CataloguePanel->cbOwner->currentIndex(), 0);
    QVERIFY(f.CataloguePanel->edFile->isHidden());
    QVERIFY(testenv::action(&f, "actRefresh")->isEnabled());
    // The first node is focused and selected, and the name box has the keyboard focus.
    QCOMPARE(f.CataloguePanel->PrcVT->currentIndex().row(), 0);
    QVERIFY(f.CataloguePanel->PrcVT->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(f.CataloguePanel->FocusedPrcInfo(), f.Catalogue.PrcList[0].get());
    QVERIFY(f.CataloguePanel->cbPrcName->hasFocus());

    QStringList headers;
    for (int c = 0; c < 4; ++c)
      headers << f.CataloguePanel->PrcModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"Name", "Owner", "Created", "Modified"}));
    QCOMPARE(f.CataloguePanel->PrcVT->header()->sectionSize(0), 200);
    QCOMPARE(f.CataloguePanel->PrcVT->header()->sectionSize(1), 65);
    const QModelIndex fact = rowOf(f, "public.fact");
    QCOMPARE(fact.data().toString(), QString("fact"));
    QCOMPARE(fact.siblingAtColumn(1).data().toString(), QString("public"));
    // PostgreSQL keeps no dates: the columns stay empty instead of showing 30.12.1899.
    QCOMPARE(fact.siblingAtColumn(2).data().toString(), QString());
    QCOMPARE(fact.data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0, 0));
    QVERIFY(!rowOf(f, "app.doit").data(Qt::ForegroundRole).isValid());
    // Every node of a database catalogue offers to expand before anyone knows.
    QVERIFY(f.CataloguePanel->PrcModel->hasChildren(rowOf(f, "public.leaf")));
  }

  // The selected row is blue while the tree has the keyboard focus, grey when it has not.
  void selectionShowsTheFocus() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    QVERIFY(f.LoadFromFile(writeCatalogueFile("look.dbl", {{"dbo", "a", 1}, {"dbo", "b", 2}})));
    // The style may shade the fill a little; the colour is what counts.
    auto near = [](const QColor& a, const QColor& b) {
      return qAbs(a.red() - b.red()) < 20 && qAbs(a.green() - b.green()) < 20 && qAbs(a.blue() - b.blue()) < 20;
    };
    auto background = [&] {
      const QRect row = f.CataloguePanel->PrcVT->visualRect(f.CataloguePanel->PrcVT->currentIndex());
      return f.CataloguePanel->PrcVT->viewport()->grab().toImage().pixelColor(row.right() - 3, row.center().y());
    };
    QVERIFY(f.CataloguePanel->cbPrcName->hasFocus());
    QVERIFY2(near(background(), QColor(0xA0, 0xA0, 0xA0)), qPrintable(background().name()));
    f.CataloguePanel->PrcVT->setFocus();
    QVERIFY2(near(background(), QColor(0x33, 0x66, 0xCC)), qPrintable(background().name()));
  }

  // A mark makes every node of the entry bold.
  void marksAreBold() {
    ScriptedUi ui;
    TMainForm f;
    const QString path = writeCatalogueFile("marks.dbl", {{"dbo", "a", 1}, {"dbo", "b", 2}});
    QVERIFY(f.LoadFromFile(path));
    f.Catalogue.PrcList[1]->Selected = true;
    f.CataloguePanel->PrcModel->PrcInfoChanged(f.Catalogue.PrcList[1].get());
    QVERIFY(f.CataloguePanel->PrcModel->index(1, 2).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!f.CataloguePanel->PrcModel->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
  }

  // Esc is seen where the load lets the window breathe (every 200 entries), wherever the
  // keyboard focus was; the catalogue is then empty and the window usable again.
  void escapeStopsTheLoad() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    f.EditForm->SynEdit->setFocus();
    QString progress;
    QTimer::singleShot(0, &f, [&] {
      progress = f.CataloguePanel->MainStatusBar->panelText(1);
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Escape);
    });
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    // The window serves its events while the server works on the statement: Esc lands there.
    QCOMPARE(progress, QString("Получение списка объектов из БД..."));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Загрузка"));
    QCOMPARE(ui.boxes[0].text, QString("Загрузка прервана пользователем."));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Information);
    QVERIFY(f.Catalogue.PrcList.empty());
    QVERIFY(f.Catalogue.PrcDict.isEmpty());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), 0);
    QCOMPARE(f.CataloguePanel->cbOwner->count(), 0);
    QVERIFY(!testenv::action(&f, "actShowTables")->isEnabled());
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: 0"));
    QVERIFY(!f.IsFrozen());
    QVERIFY(f.CataloguePanel->PrcVT->isEnabled());

    // The next load starts afresh.
    ui.boxes.clear();
    f.LoadObjList();
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), catfixture::pgEntryCount());
  }

  // The server holds the catalogue's statement up (pg_proc locked): the window still paints
  // and takes Esc, which cancels the statement at once.
  void loadHeldUpByTheServerStaysResponsive() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    // Connected first: connecting reads pg_proc too.
    f.Connection.DB.open(testenv::pgConnectionString(g_pgDb));
    HeldUpServer held(f);
    f.LoadObjList();
    QVERIFY(held.gaveUpAtOnce());
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, QString("Загрузка прервана пользователем."));
    QVERIFY(!f.IsFrozen());
    held.release();
    // The connection stays usable: the next load reads everything.
    ui.boxes.clear();
    f.LoadObjList();
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), catfixture::pgEntryCount());
  }

  // The server holds the lookup of what an entry calls up: the window paints, Esc stops the
  // lookup at once without a box, and the row keeps its button for another try.
  void lookupHeldUpByTheServerStaysResponsive() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    const QModelIndex doit = rowOf(f, "app.doit");
    f.CataloguePanel->PrcVT->setFocus();
    f.CataloguePanel->PrcVT->setCurrentIndex(doit);
    HeldUpServer held(f);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(held.gaveUpAtOnce());
    QVERIFY(held.frozenAtEscape);
    QVERIFY(!f.IsFrozen());
    QVERIFY(ui.boxes.isEmpty());
    QVERIFY(!f.CataloguePanel->PrcVT->isExpanded(doit));
    QVERIFY(f.CataloguePanel->PrcModel->hasChildren(doit));
    QCOMPARE(QApplication::focusWidget(), f.CataloguePanel->PrcVT);
    held.release();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(f.CataloguePanel->PrcVT->isExpanded(doit));
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(doit), 3);
    QVERIFY(ui.boxes.isEmpty());
  }

  // The server goes away in the middle of the load: nothing of it stays.
  void failureLeavesNothing() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QTimer::singleShot(0, &f, [&] {
      testenv::pgExec(QString("select pg_terminate_backend(pid) from pg_stat_activity "
                              "where datname = '%1' and pid <> pg_backend_pid()")
                          .arg(g_pgDb));
    });
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QVERIFY2(ui.boxes[0].text.startsWith("Ошибка при загрузке объектов базы данных:\r\n"),
             qPrintable(ui.boxes[0].text));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(f.Catalogue.PrcList.empty());
    QCOMPARE(f.CataloguePanel->cbOwner->count(), 0);
    QVERIFY(!f.IsFrozen());
  }

  void refreshKeepsTheFocusedEntry() {
    const QString db = catfixture::createPgCatalogue("tvx_catalogue_refresh");
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(db));
    f.CataloguePanel->PrcVT->setCurrentIndex(rowOf(f, "app.doit"));
    testenv::action(&f, "actRefresh")->trigger();
    QCOMPARE(f.CataloguePanel->FocusedPrcInfo()->GetKey(), QString("app.doit"));
    QVERIFY(f.CataloguePanel->PrcVT->selectionModel()->isSelected(f.CataloguePanel->PrcVT->currentIndex()));
    QVERIFY(f.CataloguePanel->PrcVT->hasFocus());

    // Gone from the database: the first entry keeps the focus the load gave it.
    testenv::pgExec("drop procedure app.doit", db);
    testenv::action(&f, "actRefresh")->trigger();
    QCOMPARE(f.CataloguePanel->PrcVT->currentIndex().row(), 0);
    QVERIFY(!f.Catalogue.PrcDict.contains("app.doit"));
    QVERIFY(ui.boxes.isEmpty());
  }

  // Name without regard to case (the server sends "Banana" before "apple"); a second click
  // reverses; the focused entry stays focused.
  void sortByName() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    f.CataloguePanel->PrcVT->setCurrentIndex(rowOf(f, "public.fact"));
    auto before = [&](const char* a, const char* b) {
      const QStringList keys = shownKeys(f);
      return keys.indexOf(a) < keys.indexOf(b);
    };
    QVERIFY(before("public.Banana", "public.apple"));
    clickHeader(f, 0);
    QVERIFY(before("public.apple", "public.Banana"));
    QVERIFY(before("public.Banana", "public.big_body"));
    QCOMPARE(f.CataloguePanel->FocusedPrcInfo()->GetKey(), QString("public.fact"));
    QCOMPARE(f.CataloguePanel->PrcVT->currentIndex(), rowOf(f, "public.fact"));
    clickHeader(f, 0);
    QVERIFY(before("public.Banana", "public.apple"));
    QCOMPARE(f.CataloguePanel->PrcVT->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The entry list keeps the load order.
    QCOMPARE(f.Catalogue.PrcList[0]->GetKey(), QString("public.Banana"));
  }

  // Dates sort as dates, not as the text shown (02.01 before 01.02); a file catalogue.
  void sortByDate() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    const QString path = writeCatalogueFile(
        "dates.dbl",
        {{"dbo", "feb", day(2023, 2, 1)}, {"dbo", "jan", day(2023, 1, 2)}, {"dbo", "dec", day(2022, 12, 31)}});
    QVERIFY(f.LoadFromFile(path));
    QCOMPARE(f.CataloguePanel->PrcModel->index(1, 2).data().toString(), QString("02.01.2023 00:00:00"));
    clickHeader(f, 2);
    QCOMPARE(shownKeys(f), (QStringList{"dbo.dec", "dbo.jan", "dbo.feb"}));
    clickHeader(f, 3);
    QCOMPARE(shownKeys(f), (QStringList{"dbo.dec", "dbo.jan", "dbo.feb"}));
  }

  void expansionLooksCalleesUp() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    // Calls nothing: the button goes, and the next node of the entry asks the server again.
    const QModelIndex leaf = rowOf(f, "public.leaf");
    f.CataloguePanel->PrcVT->expand(leaf);
    QCoreApplication::processEvents();
    QVERIFY(!f.CataloguePanel->PrcModel->hasChildren(leaf));
    QVERIFY(!f.Catalogue.PrcDict.value("public.leaf")->SubPrcList);

    const QModelIndex doit = rowOf(f, "app.doit");
    f.CataloguePanel->PrcVT->expand(doit);
    QCoreApplication::processEvents();
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(doit), 3);
    const QModelIndex childLeaf = f.CataloguePanel->PrcModel->index(2, 0, doit);
    QCOMPARE(childLeaf.data().toString(), QString("leaf"));
    QVERIFY(f.CataloguePanel->PrcModel->hasChildren(childLeaf));
    // The same entry under a caller shares the entry's list.
    const QModelIndex mixed = f.CataloguePanel->PrcModel->index(1, 0, doit);
    f.CataloguePanel->PrcVT->expand(mixed);
    QCoreApplication::processEvents();
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(mixed), 1);
    QCOMPARE(f.CataloguePanel->PrcModel->Entry(f.CataloguePanel->PrcModel->index(0, 0, mixed)),
             f.Catalogue.PrcDict.value("public.leaf"));
    // Children are drawn like their entries.
    QCOMPARE(f.CataloguePanel->PrcModel->index(0, 0, mixed).data(Qt::ForegroundRole).value<QColor>(),
             QColor(0x80, 0, 0));
    QVERIFY(ui.boxes.isEmpty());

    testenv::action(f.CataloguePanel, "mnCollapseAll")->trigger();
    QCOMPARE(expandedCount(f.CataloguePanel->PrcVT), 0);
  }

  // Procedures only: what only_funcs calls is not in the catalogue, yet the server answered,
  // so the (empty) list stays and no second lookup happens.
  void calleesOutsideTheCatalogue() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb), false);
    const QModelIndex only = rowOf(f, "app.only_funcs");
    f.CataloguePanel->PrcVT->expand(only);
    QCoreApplication::processEvents();
    const TPrcInfo* e = f.Catalogue.PrcDict.value("app.only_funcs");
    QVERIFY(e->SubPrcList);
    QVERIFY(e->SubPrcList->empty());
    QVERIFY(!f.CataloguePanel->PrcModel->hasChildren(only));
  }

  // An entry found to call nothing loses its expand arrow on the screen, in a catalogue of any
  // size: the arrow lies left of the row's first cell, so the repaint must reach there (a
  // grab of the view would paint it anew and hide the fault; what was repainted tells).
  void calleelessRowLosesItsArrow_data() {
    QTest::addColumn<int>("entries");
    QTest::newRow("small") << 20;
    QTest::newRow("large") << 30000;
  }
  void calleelessRowLosesItsArrow() {
    QFETCH(int, entries);
    TMainForm f;
    TPrcList& list = f.Catalogue.PrcList;
    for (int i = 0; i < entries; ++i) {
      list.push_back(std::make_unique<TPrcInfo>());
      list.back()->Owner = "dbo";
      list.back()->Name = QString("p%1").arg(i, 5, 10, QChar('0'));
    }
    TPrcTreeModel& model = *f.CataloguePanel->PrcModel;
    QTreeView& view = *f.CataloguePanel->PrcVT;
    int lookups = 0;
    model.FindSubPrcs = [&](TPrcInfo*) {
      ++lookups;
      return true;
    };
    model.Reset(true);
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    view.setFocus();
    view.setCurrentIndex(model.index(2, 0));
    PaintWatcher painted(view.viewport());
    auto arrowOf = [&](int row) {
      const QRect r = view.visualRect(model.index(row, 0));
      return QRect(0, r.top(), r.left(), r.height());
    };
    // Right on one row after another, then a double click on the next.
    for (int i = 2; i <= 4; ++i) {
      if (i > 2) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::qWait(20);
      painted.region = {};
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
      QCOMPARE(lookups, i - 1);
      QVERIFY(!model.hasChildren(model.index(i, 0)));
      QTRY_VERIFY2(painted.region.contains(arrowOf(i)), qPrintable(QString::number(i)));
    }
    const QRect r = view.visualRect(model.index(5, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
    QTest::qWait(20);
    painted.region = {};
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(lookups, 4);
    QTRY_VERIFY(painted.region.contains(arrowOf(5)));
    model.Clear();
  }

  void fullExpansion() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    f.CataloguePanel->PrcVT->setFocus();

    // Recursion: the entry expands once; its own child stays collapsed.
    f.CataloguePanel->PrcVT->setCurrentIndex(rowOf(f, "public.fact"));
    QTest::keyClick(f.CataloguePanel->PrcVT, Qt::Key_F4);
    const QModelIndex fact = rowOf(f, "public.fact");
    QVERIFY(f.CataloguePanel->PrcVT->isExpanded(fact));
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(fact), 1);
    QVERIFY(!f.CataloguePanel->PrcVT->isExpanded(f.CataloguePanel->PrcModel->index(0, 0, fact)));
    QVERIFY(ui.boxes.isEmpty());

    // A chain of 119 callees: the first 100 entries expand, then the message.
    testenv::action(f.CataloguePanel, "mnCollapseAll")->trigger();
    f.CataloguePanel->PrcVT->setCurrentIndex(rowOf(f, "public.chain_000"));
    QTest::keyClick(f.CataloguePanel->PrcVT, Qt::Key_F4);
    QCOMPARE(expandedCount(f.CataloguePanel->PrcVT), 100);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, QString("Показаны первые 100 узлов дерева."));
    QCOMPARE(ui.boxes[0].caption, platform::applicationTitle());
    QCOMPARE(ui.boxes[0].buttons, QMessageBox::Ok);

    // The end of the chain is within the limit: all of it (the last calls nothing), no message.
    testenv::action(f.CataloguePanel, "mnCollapseAll")->trigger();
    f.CataloguePanel->PrcVT->setCurrentIndex(rowOf(f, "public.chain_100"));
    testenv::action(f.CataloguePanel, "mnExpand")->trigger();
    QCOMPARE(expandedCount(f.CataloguePanel->PrcVT), 19);
    QCOMPARE(ui.boxes.size(), 1);
  }

  // Leaving a node keeps the preview's caret line in its entry.
  void focusChangeKeepsTheCaretLine() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QVERIFY(f.LoadFromFile(writeCatalogueFile("caret.dbl", {{"dbo", "a", 1}, {"dbo", "b", 2}})));
    f.EditForm->SynEdit->setText("1\n2\n3\n4\n5\n6\n");
    f.EditForm->SynEdit->setCursorPosition(4, 0);
    f.CataloguePanel->PrcVT->setCurrentIndex(f.CataloguePanel->PrcModel->index(1, 0));
    QCOMPARE(f.Catalogue.PrcList[0]->Line, 5);

    // Enter opens the focused entry in a window of its own.
    QTest::keyClick(f.CataloguePanel->PrcVT, Qt::Key_Return);
    QCOMPARE(f.EditForms().size(), 2);
    QVERIFY(f.EditForms()[1]->SynEdit->text().contains("procedure b"));
    f.EditForms()[1]->close();
  }

  // Neither procedures nor functions chosen: nothing is read, not even "<Все>".
  void nothingChosen() {
    ScriptedUi ui;
    TMainForm f;
    f.Connection.LoadOptions.LoadPrc = false;
    f.Connection.LoadOptions.LoadFun = false;
    f.Connection.DB.open(testenv::pgConnectionString(g_pgDb));
    f.LoadObjList();
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), 0);
    QCOMPARE(f.CataloguePanel->cbOwner->count(), 0);
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: 0"));
    QVERIFY(!f.IsFrozen());
  }

  void sqliteCatalogue() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    const QString file = catfixture::createSqliteCatalogue(testenv::tempPath("tree.sqlite"));
    connectAndLoad(f, testenv::sqliteConnectionString(file));
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(shownKeys(f), (QStringList{"main.big_items", "main.items_ad", "main.items_ai"}));
    QCOMPARE(ownerItems(f), (QStringList{"<Все>", "main"}));
    // Nothing is known about calls, so nothing offers to expand.
    QVERIFY(!f.CataloguePanel->PrcModel->hasChildren(f.CataloguePanel->PrcModel->index(0, 0)));
  }

  void openFile() {
    ScriptedUi ui;
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    const QString path =
        writeCatalogueFile("open.dbl", {{"dbo", "b", 2}, {"app", "a", 1}, {"DBO", "c", 3}, {"Zeta", "d", 4}});
    ui.fileNames = {path};
    testenv::action(&f, "actOpen")->trigger();
    QVERIFY(ui.boxes.isEmpty());
    // The file replaces the database's catalogue, in file order.
    QCOMPARE(shownKeys(f), (QStringList{"dbo.b", "app.a", "DBO.c", "Zeta.d"}));
    QVERIFY(!f.CataloguePanel->edFile->isHidden());
    QCOMPARE(f.CataloguePanel->edFile->text(), path);
    QCOMPARE(ownerItems(f), (QStringList{"<Все>", "app", "dbo", "Zeta"}));
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: 4"));
    QVERIFY(f.CataloguePanel->cbPrcName->hasFocus());
    QCOMPARE(f.CataloguePanel->FocusedPrcInfo()->GetKey(), QString("dbo.b"));
    // No expand buttons, and F4 expands nothing.
    QVERIFY(!f.CataloguePanel->PrcModel->hasChildren(f.CataloguePanel->PrcModel->index(0, 0)));
    testenv::action(f.CataloguePanel, "mnExpand")->trigger();
    QCOMPARE(expandedCount(f.CataloguePanel->PrcVT), 0);
    QVERIFY(ui.boxes.isEmpty());
  }

  void openErrors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    TPrcInfo e;
    e.Owner = "dbo";
    e.Name = "p";
    const QByteArray one = objectlist::EntryBytes(e);
    QTest::newRow("cut") << one.left(20) << "Stream read error";
    QTest::newRow("wrong tag") << QByteArray("\x07") << "Invalid property value";
    QTest::newRow("duplicate") << one + one << "Duplicates not allowed";
  }
  void openErrors() {
    QFETCH(QByteArray, bytes);
    ScriptedUi ui;
    TMainForm f;
    QVERIFY(f.LoadFromFile(writeCatalogueFile("good.dbl", {{"dbo", "x", 1}})));
    const QString path = testenv::tempPath("bad.dbl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QFETCH(QString, error);
    QVERIFY(!f.LoadFromFile(path));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QCOMPARE(ui.boxes[0].text, "Ошибка при загрузке файла:\r\n" + error);
    QVERIFY(f.Catalogue.PrcList.empty());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), 0);
    QVERIFY(f.CataloguePanel->edFile->isHidden());
    QCOMPARE(f.CataloguePanel->cbOwner->count(), 0);
    QVERIFY(!f.IsFrozen());
  }

  // Only what the tree shows, in its order (sorted, filter applied), and the extension the
  // user left out.
  void saveWhatTheTreeShows() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QVERIFY(f.LoadFromFile(
        writeCatalogueFile("all.dbl", {{"dbo", "b", 1}, {"dbo", "a", 2}, {"dbo", "d", 3}, {"dbo", "c", 4}})));
    clickHeader(f, 0);
    clickHeader(f, 0);
    f.Catalogue.Filter = TFilter{true, "", "^[abd]$", true};
    f.CataloguePanel->ApplyFilter();
    f.CataloguePanel->PrcVT->expand(f.CataloguePanel->PrcModel->index(0, 0));
    ui.fileNames = {testenv::tempPath("shown")};
    testenv::action(&f, "actSave")->trigger();
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(fileKeys(testenv::tempPath("shown.dbl")), (QStringList{"dbo.d", "dbo.b", "dbo.a"}));
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(2), QString("Показано: 3 (Фильтр)"));

    // Nothing shown: an empty file.
    f.Catalogue.Filter = TFilter{true, "", "^z$", true};
    f.CataloguePanel->ApplyFilter();
    ui.fileNames = {testenv::tempPath("none.dbl")};
    testenv::action(&f, "actSave")->trigger();
    QCOMPARE(QFileInfo(testenv::tempPath("none.dbl")).size(), 0);

    // A file that cannot be created goes to the application's error box.
    ui.fileNames = {testenv::tempPath("no/such/folder.dbl")};
    testenv::action(&f, "actSave")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(ui.boxes[0].text.startsWith("Cannot create file \"" + testenv::tempPath("no/such/folder.dbl") + "\". "));
    QVERIFY(!f.IsFrozen());
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("file") << QStringList{"a.dbl"} << "a.dbl" << "" << "";
    QTest::newRow("--open") << QStringList{"--open", "b.dbl"} << "b.dbl" << "" << "";
    QTest::newRow("--save-catalogue")
        << QStringList{"--connect", "DSN=x", "--save-catalogue", "c.dbl"} << "" << "c.dbl" << "";
    QTest::newRow("--save-catalogue without --connect")
        << QStringList{"--save-catalogue=c.dbl"} << "" << "c.dbl" << "--save-catalogue needs --connect";
    QTest::newRow("two files") << QStringList{"a.dbl", "b.dbl"} << "a.dbl" << "" << "unexpected argument: b.dbl";
    // clang-format on
  }
  void commandLine() {
    QFETCH(QStringList, args);
    const CommandLine cl = ParseCommandLine(QStringList{"tarvenix"} + args);
    QTEST(cl.error, "error");
    if (!cl.error.isEmpty()) return;
    QTEST(cl.openFile, "open");
    QTEST(cl.saveCatalogue, "save");
  }

  // The real program writes a snapshot with the load options of the settings, without a
  // display, and says why when it cannot.
  void snapshotFromTheCommandLine() {
    platform::Settings::instance().writeInt(platform::programKey(), "LoadFun", 0);
    const QString exe = QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix");
    const QString out = testenv::tempPath("snapshot.dbl");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(exe, {"--connect", testenv::pgConnectionString(g_pgDb), "--save-catalogue", out});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(fileKeys(out), (QStringList{"app.doit", "app.only_funcs", "app.other"}));

    p.start(exe, {"--connect", "Driver={SQLite3};Database=/no/such/dir/x.db", "--save-catalogue", out});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().startsWith("tarvenix: "));
    QCOMPARE(fileKeys(out).size(), 3);
  }
};

TARVENIX_TEST_MAIN(TestPrcTree)
#include "tst_prctree.moc"
