// SQL Server's catalogue through the program's own paths, against the server of
// TARVENIX_TEST_SQLSERVER (scripts/test points it at the stand-in and its fixture "shop"): the
// caption after connecting, the load with its options and owners, odd names, modules without
// source, what an entry calls as the tree shows it, F4, the re-read (F5) and the call code.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "../catalogue/treeprobe.h"
#include "../db/dbtest.h"
#include "../results/resultprobe.h"
#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/objectlist.h"
#include "catalogue/prctreemodel.h"
#include "catalogue/runcode.h"
#include "common/statuspanels.h"
#include "connection/connectform.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// What the fixture "shop" holds (a real server named for the tests holds the same objects).
const int kProcedures = 1452;
const int kFunctions = 548;
const QStringList kOwners{"audit", "dbo", "hr", "sales"};
// Modules created WITH ENCRYPTION: the server keeps no source to give.
const QStringList kEncrypted{"dbo.FN_RIGHTDATEINTERNAL", "sales.fn_LedgerFlagFull", "sales.usp_GetOrderDaily"};

const QString kNotFound = QString::fromUtf8(catalogue::kObjectNotFound);

// An attribute of an ODBC connection string, braces removed; empty when it is not there.
QString attribute(const QString& connection, const QString& key) {
  for (const QString& part : connection.split(QLatin1Char(';'))) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    if (eq < 0 || part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    QString value = part.mid(eq + 1).trimmed();
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'))) value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

QStringList ownerItems(TMainForm& f) {
  QStringList out;
  for (int i = 0; i < f.CataloguePanel->cbOwner->count(); ++i) out << f.CataloguePanel->cbOwner->itemText(i);
  return out;
}

// The keys of the rows under a node, as the tree shows them.
QStringList childKeys(TMainForm& f, const QModelIndex& parent) {
  QStringList out;
  TPrcTreeModel* m = f.CataloguePanel->PrcModel;
  for (int row = 0; row < m->rowCount(parent); ++row) out << m->Entry(m->index(row, 0, parent))->GetKey();
  return out;
}

// The tree has the keyboard focus on the entry's top-level row.
void focusEntry(TMainForm& f, const QString& key) {
  const QModelIndex i = rowOf(f, key);
  QVERIFY2(i.isValid(), qPrintable(key));
  QApplication::setActiveWindow(&f);
  f.CataloguePanel->PrcVT->setFocus();
  f.CataloguePanel->PrcVT->setCurrentIndex(i);
  QCOMPARE(QApplication::focusWidget(), f.CataloguePanel->PrcVT);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The source as the preview shows it: the first "create" that starts a line becomes
// "alter", unless it already replaces what exists.
QString previewOf(const QString& source) {
  static const QRegularExpression create(
      QStringLiteral("^[ \\t]*(create)\\b(\\s+or\\s+(alter|replace)\\b)?"),
      QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = create.match(source);
  if (!m.hasMatch() || m.capturedLength(2) > 0) return source;
  return QString(source).replace(m.capturedStart(1), 6, QStringLiteral("alter"));
}

QString lines(const QStringList& l) { return l.join("\r\n") + "\r\n"; }

TPrm prm(const char* name, const char* type, int len, int prcs = 0, int scale = 0, bool out = false) {
  TPrm p;
  p.PName = QString::fromUtf8(name);
  p.PType = QString::fromLatin1(type);
  p.Len = len;
  p.Prcs = prcs;
  p.Scale = scale;
  p.IsOut = out;
  catalogue::TypeText(p);
  return p;
}

} // namespace

class TestSqlServerCatalogue : public QObject {
  Q_OBJECT

  // One main window with the fixture's procedures and functions loaded, shared by the cases
  // that only read (expansions and re-reads leave the entries as the server has them).
  TMainForm* m_main = nullptr;
  ScriptedUi* m_ui = nullptr;

  TMainForm& loaded() {
    if (!m_main) {
      m_main = new TMainForm;
      showActive(*m_main);
      connectAndLoad(*m_main, testenv::sqlServerConnectionString());
    }
    testenv::action(m_main->CataloguePanel, "mnCollapseAll")->trigger();
    return *m_main;
  }

  // Text of a new query window opened by the last step, which is then closed.
  QString takeNewWindowText(TMainForm& f, int windowsBefore) {
    const QList<TEditForm*> forms = f.EditForms();
    if (forms.size() != windowsBefore + 1) return QStringLiteral("<%1 windows>").arg(forms.size() - windowsBefore);
    TEditForm* w = forms.last();
    const QString text = QString::fromUtf8(w->SynEdit->Utf8Text());
    w->SynEdit->setModified(false);
    w->close();
    return text;
  }

private slots:
  // Boxes of every case are answered and recorded; the settings start empty (the dialog
  // saves the load options the command line reads).
  void init() {
    QFile::remove(platform::Settings::instance().filePath());
    platform::Settings::resetInstance();
    m_ui = new ScriptedUi;
  }
  void cleanup() {
    delete m_ui;
    m_ui = nullptr;
  }
  void cleanupTestCase() { delete m_main; }

  // The caption names the database, the server and the login as the server reports them.
  void captionFromTheConnectionQuery() {
    TARVENIX_REQUIRE_SQLSERVER();
    const QString connection = testenv::sqlServerConnectionString();
    TConnectionService service;
    service.Open(connection);
    service.OnConnectStateChanged();
    const QString database = attribute(connection, "Database");
    const QString login = attribute(connection, "UID");
    const QRegularExpression form(
        QStringLiteral("^%1\\.([^ ]+) \\(%2\\)$")
            .arg(database.isEmpty() ? QStringLiteral(".+") : QRegularExpression::escape(database),
                 login.isEmpty() ? QStringLiteral(".+") : QRegularExpression::escape(login)));
    QVERIFY2(form.match(service.Caption()).hasMatch(), qPrintable(service.Caption()));
    QCOMPARE(platform::applicationTitle(), service.Caption());
    // The server part is the server's own name, not what the connection string calls it.
    const QString server = service.DB.query(QStringLiteral("select @@servername")).value(0).value(0).toString();
    QCOMPARE(form.match(service.Caption()).captured(1), server);
    service.Close();
    service.OnConnectStateChanged();
    QCOMPARE(service.Caption(), QStringLiteral("Tarvenix"));
  }

  // Ctrl+D, the dialog filled as a user fills it for the server (a fixed port after a comma):
  // every window shows the server's caption.
  void captionThroughTheDialog() {
    TARVENIX_REQUIRE_SQLSERVER();
    const QString connection = testenv::sqlServerConnectionString();
    if (attribute(connection, "Driver") != QLatin1String(testenv::TdsDriver) ||
        attribute(connection, "Server").isEmpty())
      QSKIP("the connection string names no FreeTDS server the dialog could be given");
    TMainForm f;
    showActive(f);
    m_ui->onDialog = [&](QDialog* d) {
      auto* c = static_cast<TConnectForm*>(d);
      c->cbProvider->setCurrentIndex(c->cbProvider->findText(testenv::TdsDriver));
      const QString port = attribute(connection, "Port");
      c->cbServer->setEditText(attribute(connection, "Server") + (port.isEmpty() ? QString() : "," + port));
      c->cbDatabase->setEditText(attribute(connection, "Database"));
      c->edUserName->setText(attribute(connection, "UID"));
      c->edPassword->setText(attribute(connection, "PWD"));
      for (QCheckBox* b : {c->chLoadPrc, c->chLoadFun, c->chLoadTable, c->chLoadView, c->chLoadSys})
        b->setChecked(false);
      c->btnOKClick();
      return c->result();
    };
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY2(f.Connection.IsOpen(), qPrintable(m_ui->lastText()));
    QVERIFY(m_ui->boxes.isEmpty());
    const QString caption = f.Connection.Caption();
    QVERIFY2(caption.startsWith(attribute(connection, "Database") + "."), qPrintable(caption));
    QVERIFY2(caption.endsWith(" (" + attribute(connection, "UID") + ")"), qPrintable(caption));
    QCOMPARE(f.windowTitle(), caption);
    testenv::action(&f, "actNew")->trigger();
    QCOMPARE(f.EditForms().last()->windowTitle(), caption);
    QVERIFY(testenv::action(&f, "actRefresh")->isEnabled());
  }

  void loadWithOptions_data() {
    QTest::addColumn<bool>("procedures");
    QTest::addColumn<bool>("functions");
    QTest::addColumn<bool>("system");
    QTest::addColumn<int>("count"); // the fixture's entries; the server's own come on top
    QTest::addColumn<QStringList>("owners");
    QTest::newRow("procedures and functions") << true << true << false << kProcedures + kFunctions << kOwners;
    QTest::newRow("procedures") << true << false << false << kProcedures << kOwners;
    QTest::newRow("functions") << false << true << false << kFunctions << kOwners;
    QTest::newRow("with system objects") << true << true << true << kProcedures + kFunctions
                                         << kOwners + QStringList{"sys"};
  }
  void loadWithOptions() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(bool, procedures);
    QFETCH(bool, functions);
    QFETCH(bool, system);
    QFETCH(int, count);
    QFETCH(QStringList, owners);
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::sqlServerConnectionString(), functions, procedures, system);
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));

    const TCatalogue& c = f.Catalogue;
    int fixtureEntries = 0, systemEntries = 0, withoutSource = 0;
    for (const auto& e : c.PrcList) {
      QVERIFY2(e->IsFunc ? functions : procedures, qPrintable(e->GetKey()));
      (e->Owner == QLatin1String("sys") ? systemEntries : fixtureEntries)++;
      if (e->Definition.toString().isEmpty()) withoutSource++;
    }
    QCOMPARE(fixtureEntries, count);
    QCOMPARE(systemEntries > 0, system);
    const int all = int(c.PrcList.size());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), all);
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: %1").arg(all));
    QCOMPARE(ownerItems(f), QStringList{"<Все>"} + owners);

    // Encrypted modules load with an empty source, and show an empty preview.
    QStringList encrypted;
    for (const QString& key : kEncrypted) {
      const TPrcInfo* e = c.PrcDict.value(key);
      if (!e) continue;
      encrypted << key;
      QCOMPARE(e->Definition.toString(), QString());
    }
    QCOMPARE(withoutSource, encrypted.size());
    if (!encrypted.isEmpty()) {
      focusEntry(f, encrypted.first());
      QCOMPARE(f.EditForm->SynEdit->text(), QString());
    }

    if (system) {
      // The server's own modules: procedures and scalar functions only, re-read like any other.
      QVERIFY(c.PrcDict.contains("sys.sp_help"));
      QVERIFY(c.PrcDict.contains("sys.fn_varbintohexstr"));
      QVERIFY(!c.PrcDict.contains("sys.fn_helpdatatypemap")); // inline
      QVERIFY(!c.PrcDict.contains("sys.sp_executesql"));      // extended
      TPrcInfo* help = c.PrcDict.value("sys.sp_help");
      const QString source = help->Definition.toString();
      QVERIFY(!source.isEmpty());
      help->Definition = QStringLiteral("stale");
      focusEntry(f, "sys.sp_help");
      press(Qt::Key_F5);
      QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
      QCOMPARE(help->Definition.toString(), source);
    }
  }

  // Esc while the rows come (seen every 200 entries) ends the load with nothing of it kept;
  // the statement left unread does not stand in the way of the next load.
  void escapeDuringTheLoad() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm f;
    showActive(f);
    f.Connection.DB.open(testenv::sqlServerConnectionString());
    f.Connection.OnConnectStateChanged();
    f.EditForm->SynEdit->setFocus();
    int steps = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &f, [&] {
      if (f.CataloguePanel->MainStatusBar->panelText(1).startsWith("Загружено объектов: ") && steps++ == 0)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Escape);
    });
    ticker.start(0);
    f.LoadObjList();
    ticker.stop();
    QCOMPARE(m_ui->boxes.size(), 1);
    QCOMPARE(m_ui->boxes[0].text, QString("Загрузка прервана пользователем."));
    QVERIFY(f.Catalogue.PrcList.empty());
    QCOMPARE(f.CataloguePanel->PrcModel->rowCount(), 0);

    m_ui->boxes.clear();
    testenv::action(&f, "actRefresh")->trigger();
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QCOMPARE(int(f.Catalogue.PrcList.size()), kProcedures + kFunctions);
  }

  // The program without a window writes the catalogue to a file, sources as loaded.
  void snapshotFromTheCommandLine() {
    TARVENIX_REQUIRE_SQLSERVER();
    const QString out = testenv::tempPath("shop.dbl");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"),
            {"--connect", testenv::sqlServerConnectionString(), "--save-catalogue", out});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.exitCode(), 0);
    TPrcList list;
    TPrcDict dict;
    objectlist::Load(out, list, dict);
    QCOMPARE(int(list.size()), kProcedures + kFunctions);
    TMainForm& f = loaded();
    for (const char* key : {"dbo.usp Get]Data", "hr.расчёт_ЗП", "sales.usp_GetOrderDaily", "sales.fn_RightForPeriod"}) {
      const QString k = QString::fromUtf8(key);
      QVERIFY2(dict.contains(k), key);
      QCOMPARE(dict.value(k)->Definition.toString(), f.Catalogue.PrcDict.value(k)->Definition.toString());
      QCOMPARE(dict.value(k)->ModifyDate, f.Catalogue.PrcDict.value(k)->ModifyDate);
    }
    // The longest source of the fixture, some 200 KB, whole.
    QVERIFY(dict.value("sales.fn_RightForPeriod")->Definition.toUtf8().size() >= 200000);
  }

  // The server's order, by name then owner without regard to case; dates as the server has
  // them; the same name in other cases in other schemas are three entries.
  void orderAndDates() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm& f = loaded();
    const QStringList keys = shownKeys(f);
    const qsizetype sync = keys.indexOf("dbo.usp_Sync");
    QVERIFY(sync >= 2);
    QStringList same =
        keys.mid(sync - 2, 5).filter(QRegularExpression("\\.usp_sync$", QRegularExpression::CaseInsensitiveOption));
    QCOMPARE(same.size(), 3);
    QCOMPARE(keys.mid(keys.indexOf(same[0]), 3), same);
    // Equal names go by their owners. The stand-in breaks the tie by the names' exact text
    // before the owner, so there the three stand together in another order.
    if (!testenv::sqlServerIsStandin()) QCOMPARE(same, (QStringList{"dbo.usp_Sync", "hr.Usp_Sync", "sales.USP_SYNC"}));
    // Cyrillic letters come after the Latin ones.
    QVERIFY(keys.indexOf("dbo.Отчёт по продажам") > sync);

    const QModelIndex row = rowOf(f, "dbo.usp Get]Data");
    const auto dates = f.Connection.DB.query(
        "select create_date, modify_date from sys.all_objects where object_id = object_id(N'[dbo].[usp Get]]Data]')");
    QCOMPARE(dates.size(), 1);
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    QCOMPARE(row.siblingAtColumn(2).data().toString(), db::fromOleDate(dates[0][0].toOleDate()).toString(format));
    QCOMPARE(row.siblingAtColumn(3).data().toString(), db::fromOleDate(dates[0][1].toOleDate()).toString(format));
    QVERIFY(row.siblingAtColumn(2).data().toString() != row.siblingAtColumn(3).data().toString());
  }

  // Entries with names that need quoting, in other alphabets and cases, and without source:
  // the tree's row, what they call when the row is expanded (Right), and F5.
  void oddNames_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("function");
    QTest::addColumn<QStringList>("callees"); // {"<none>"}: the server names nothing
    const QStringList none{"<none>"};
    QTest::newRow("space and ]") << "dbo.usp Get]Data" << false << QStringList{"hr.usp_ClearTax"};
    QTest::newRow("quote") << "sales.O'Neil report" << false << none;
    QTest::newRow("brackets") << "audit.[old] cleanup" << false << QStringList{"dbo.usp_UnlockRightInternal"};
    QTest::newRow("]]") << "audit.log]]entry" << false
                        << QStringList{"dbo.usp_ArchiveShipmentInternal59", "hr.usp_LoadRateV2"};
    QTest::newRow("usp_Sync in dbo") << "dbo.usp_Sync" << false
                                     << QStringList{"dbo.usp_ArchiveContractFull", "dbo.usp_ExportDocumentFull"};
    QTest::newRow("USP_SYNC in sales")
        << "sales.USP_SYNC" << false
        << QStringList{"audit.fn_PeriodDateFull", "dbo.usp_DeleteDiscountEx", "sales.usp_DeleteCity"};
    QTest::newRow("Usp_Sync in hr") << "hr.Usp_Sync" << false << none;
    // A call without a schema is dbo's; one to a name that exists nowhere is left out.
    QTest::newRow("Cyrillic procedure") << "hr.расчёт_ЗП" << false
                                        << QStringList{"dbo.fn_ReportValueFull", "dbo.usp_UnlockPeriodByCustomer"};
    QTest::newRow("Cyrillic function with a space")
        << "sales.Расчёт скидки" << true
        << QStringList{"dbo.usp_SendSalaryOld", "dbo.usp_SplitReportEx", "hr.fn_PeriodCode"};
    QTest::newRow("Cyrillic function") << "dbo.fn_НДС" << true << QStringList{"audit.usp_ApproveTaxTotals"};
    QTest::newRow("encrypted") << "sales.usp_GetOrderDaily" << false << none;
  }
  void oddNames() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(QString, key);
    QFETCH(bool, function);
    QFETCH(QStringList, callees);
    TMainForm& f = loaded();
    TPrcInfo* e = f.Catalogue.PrcDict.value(key);
    QVERIFY2(e, qPrintable(key));
    QCOMPARE(e->IsFunc, function);
    const QModelIndex row = rowOf(f, key);
    QCOMPARE(row.data().toString(), e->Name);
    QCOMPARE(row.siblingAtColumn(1).data().toString(), e->Owner);
    QCOMPARE(row.data(Qt::ForegroundRole).isValid(), function);

    // Expanding asks the server what the entry calls; the rows are the catalogue's entries.
    focusEntry(f, key);
    press(Qt::Key_Right);
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    if (callees == QStringList{"<none>"}) {
      QVERIFY(!e->SubPrcList);
      QVERIFY(!f.CataloguePanel->PrcModel->hasChildren(row));
    } else {
      QVERIFY(f.CataloguePanel->PrcVT->isExpanded(row));
      QCOMPARE(childKeys(f, row), callees);
    }

    // F5 reads the entry again: its own source and dates, whatever the entry held, and the
    // preview shows it ready to be run again.
    const QString source = e->Definition.toString();
    const double created = e->CreateDate, modified = e->ModifyDate;
    QVERIFY(created > 0);
    e->Definition = QStringLiteral("stale");
    e->CreateDate = e->ModifyDate = 1;
    e->Line = 7;
    focusEntry(f, key);
    press(Qt::Key_F5);
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QCOMPARE(e->Definition.toString(), source);
    QCOMPARE(e->CreateDate, created);
    QCOMPARE(e->ModifyDate, modified);
    QCOMPARE(e->Line, 0);
    QCOMPARE(QString::fromUtf8(f.EditForm->SynEdit->Utf8Text()), previewOf(source));
    QCOMPARE(source.isEmpty(), kEncrypted.contains(key));
  }

  // Only procedures loaded: callees that are functions are not in the catalogue. The server
  // answered, so the (empty) list stays and no second lookup is made.
  void calleesOfKindsNotLoaded() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm f;
    showActive(f);
    connectAndLoad(f, testenv::sqlServerConnectionString(), false);
    focusEntry(f, "sales.USP_SYNC");
    press(Qt::Key_Right);
    QCOMPARE(childKeys(f, rowOf(f, "sales.USP_SYNC")),
             (QStringList{"dbo.usp_DeleteDiscountEx", "sales.usp_DeleteCity"}));

    const TPrcInfo* onlyFunctions = f.Catalogue.PrcDict.value("dbo.usp_SaveAccountFull");
    QVERIFY(onlyFunctions);
    focusEntry(f, "dbo.usp_SaveAccountFull");
    press(Qt::Key_Right);
    QVERIFY(onlyFunctions->SubPrcList);
    QVERIFY(onlyFunctions->SubPrcList->empty());
    QVERIFY(!f.CataloguePanel->PrcModel->hasChildren(rowOf(f, "dbo.usp_SaveAccountFull")));
    QVERIFY(m_ui->boxes.isEmpty());
  }

  // F4: the whole call tree, one lookup per entry; at 100 entries it stops and says so.
  void fullExpansion() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm& f = loaded();
    QTreeView* vt = f.CataloguePanel->PrcVT;
    // From hr.расчёт_ЗП five entries are reached, of which two call anything.
    focusEntry(f, "hr.расчёт_ЗП");
    press(Qt::Key_F4);
    QVERIFY(m_ui->boxes.isEmpty());
    QCOMPARE(expandedCount(vt), 2);

    testenv::action(f.CataloguePanel, "mnCollapseAll")->trigger();
    focusEntry(f, "dbo.usp_Sync");
    press(Qt::Key_F4);
    QCOMPARE(m_ui->boxes.size(), 1);
    QCOMPARE(m_ui->lastText(), QString("Показаны первые 100 узлов дерева."));
    const int expanded = expandedCount(vt);
    QVERIFY2(expanded > 2 && expanded <= 100, qPrintable(QString::number(expanded)));
  }

  // An entry gone from the server: F5 says so and the entry keeps what it had.
  void rereadOfAMissingEntry() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm& f = loaded();
    TPrcInfo* e = f.Catalogue.PrcDict.value("dbo.usp_Sync");
    const QString name = e->Name;
    const QString source = e->Definition.toString();
    e->Name = QStringLiteral("usp_Sync'; gone");
    focusEntry(f, "dbo.usp_Sync'; gone");
    press(Qt::Key_F5);
    e->Name = name;
    QCOMPARE(m_ui->boxes.size(), 1);
    QCOMPARE(m_ui->boxes[0].caption, QString("Ошибка"));
    QCOMPARE(m_ui->boxes[0].text, QString("Ошибка при обновлении объекта:\r\nОбъект не обнаружен."));
    QCOMPARE(e->Definition.toString(), source);
  }

  // Ctrl+Enter in the tree, or a name given as the query window gives it: the call code in a
  // new window. Objects without parameters read the same on any server.
  void callCode_data() {
    QTest::addColumn<QString>("key");  // from the tree
    QTest::addColumn<QString>("name"); // or as typed
    QTest::addColumn<QString>("code");
    QTest::newRow("dbo procedure: bare name")
        << "dbo.usp_UnlockPayment"
        << "" << lines({"declare @RetVal int", "", "exec @RetVal=usp_UnlockPayment", "", "select @RetVal as RetVal"});
    QTest::newRow("procedure of another owner, Cyrillic")
        << "audit.usp_UnlockLedgerFull_нов"
        << ""
        << lines({"declare @RetVal int", "", "exec @RetVal=audit.usp_UnlockLedgerFull_нов", "",
                  "select @RetVal as RetVal"});
    QTest::newRow("dbo function") << "dbo.fn_PeriodDateBatch"
                                  << "" << lines({"select dbo.fn_PeriodDateBatch()"});
    QTest::newRow("typed function name") << ""
                                         << "sales.fn_DocumentDateByCustomer"
                                         << lines({"select sales.fn_DocumentDateByCustomer()"});
    QTest::newRow("typed bracketed name")
        << ""
        << "[dbo].[usp_UnlockPayment]"
        << lines({"declare @RetVal int", "", "exec @RetVal=[dbo].[usp_UnlockPayment]", "", "select @RetVal as RetVal"});
  }
  void callCode() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, code);
    TMainForm& f = loaded();
    const int before = int(f.EditForms().size());
    if (!key.isEmpty()) {
      focusEntry(f, key);
      press(Qt::Key_Return, Qt::ControlModifier);
    } else {
      f.CataloguePanel->ShowObjRunCode(name);
    }
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QCOMPARE(takeNewWindowText(f, before), code);
  }

  // The batch runs as it stands in its window and gives the procedure's return status.
  void callCodeRuns() {
    TARVENIX_REQUIRE_SQLSERVER();
    TARVENIX_SKIP_ON_STANDIN(
        "the stand-in runs no procedure body and leaves the variable of "
        "\"exec @RetVal=name\" null");
    TMainForm& f = loaded();
    focusEntry(f, "dbo.usp_UnlockPayment");
    press(Qt::Key_Return, Qt::ControlModifier);
    TEditForm* w = f.EditForms().last();
    w->show();
    QVERIFY(probe::Run(w, w->SynEdit->text()));
    QCOMPARE(probe::Describe(w), QStringList{"grid RetVal: 0"});
    w->SynEdit->setModified(false);
    w->close();
  }

  // Parameters as the server lists them: inputs, outputs, a function's return value. The
  // stand-in's fixture lists none (sys.all_parameters is empty there), so only a real server
  // shows them.
  void callCodeWithParameters() {
    TARVENIX_REQUIRE_SQLSERVER();
    TARVENIX_SKIP_ON_STANDIN(
        "the stand-in's sys.all_parameters is empty: every object reads as one without "
        "parameters");
    TMainForm& f = loaded();
    db::Connection& db = f.Connection.DB;
    db.execute(
        "create procedure dbo.tvx_calc_order @OrderID int, @Comment nvarchar(100), "
        "@Total numeric(18,2) output, @Note varchar(max) output as "
        "select @Total = @OrderID * 1.5, @Note = @Comment + N'!'; return 7");
    struct Drop {
      db::Connection& db;
      ~Drop() { db.execute("drop procedure dbo.tvx_calc_order"); }
    } drop{db};
    const QString proc = catalogue::ReadRunCode(db, "tvx_calc_order");
    QCOMPARE(proc, catalogue::BuildRunCode(
                       "tvx_calc_order", "P",
                       {prm("@OrderID", "int", 4, 10), prm("@Comment", "nvarchar", 200),
                        prm("@Total", "numeric", 9, 18, 2, true), prm("@Note", "varchar", -1, 0, 0, true)}));
    QString filled = proc;
    filled.replace("select @OrderID = null", "select @OrderID = 4").replace("@Comment = null", "@Comment = N'x'");
    QCOMPARE(cursorTrace(db, filled).filter(QRegularExpression("^R ")), QStringList{"R RetVal,Total,Note: 7|6.00|x!"});

    // A fixture function: the return value's row is not an argument.
    QCOMPARE(catalogue::ReadRunCode(db, "fn_НДС"),
             catalogue::BuildRunCode("fn_НДС", "FN",
                                     {prm("", "decimal", 9, 18, 4, true), prm("@CustomerId", "int", 4, 10),
                                      prm("@Text", "nvarchar", 400)}));
  }

  // What is no procedure or scalar function of the database: the server's error in a box,
  // no window.
  void callCodeOfWhatIsNoProcedure_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no such object") << "dbo.nothing";
    QTest::newRow("view") << "dbo.customer_cities";
    QTest::newRow("table") << "dbo.items";
    QTest::newRow("inline function") << "hr.ifn_Audit2";
    QTest::newRow("table function") << "hr.tfn_Salary3";
    QTest::newRow("quote in the name") << "x'; drop table items --";
    QTest::newRow("other database") << "master.dbo.nothing";
  }
  void callCodeOfWhatIsNoProcedure() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(QString, name);
    TMainForm& f = loaded();
    const int before = int(f.EditForms().size());
    f.CataloguePanel->ShowObjRunCode(name);
    QCOMPARE(f.EditForms().size(), before);
    QCOMPARE(m_ui->boxes.size(), 1);
    QCOMPARE(m_ui->boxes[0].caption, QString("Ошибка"));
    QCOMPARE(m_ui->boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(m_ui->boxes[0].text, "Ошибка при построении кода вызова " + name + ":\r\n" + kNotFound);
  }
};

TARVENIX_TEST_MAIN(TestSqlServerCatalogue)
#include "tst_sqlserver_catalogue.moc"
