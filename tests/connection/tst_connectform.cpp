/*
 * Drives the connection dialog through the main window and checks what each outcome leaves behind:
 * message boxes, saved settings, the window caption, the status lamp, enabled actions and the
 * server and database lists. Before each test, init deletes the settings file and resets the
 * settings singleton, so every test starts with no history. As used here, ScriptedUi records each
 * message box (caption, text, icon, buttons) and answers each modal dialog through its onDialog
 * callback. connectByKeys opens the dialog with Ctrl+D and plays keys into whatever widget has
 * focus, so those tests follow the dialog's real tab order. saveHistory builds earlier runs by
 * connecting for real, so the tests need the test PostgreSQL server running.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/statuspanels.h"
#include "connection/connectform.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "scriptedui.h"
#include "testenv.h"

using platform::Settings;

namespace {

// A failed QVERIFY2 returns only from this helper. The failure is still recorded, but the caller
// goes on with the old selection.
void choose(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  box->setCurrentIndex(i);
}

QString pgServer() { return QStringLiteral("%1:%2").arg(testenv::pgHost()).arg(testenv::pgPort()); }

// Fills the dialog for the test PostgreSQL.
void fillPg(TConnectForm* d, const QString& database = "postgres", const QString& user = "postgres",
            const QString& password = QString()) {
  // With the default arguments this connects as postgres to database postgres with an empty
  // password.
  choose(d->cbProvider, testenv::PgDriver);
  d->cbServer->setEditText(pgServer());
  d->cbDatabase->setEditText(database);
  d->edUserName->setText(user);
  d->edPassword->setText(password);
}

QColor lampColor(TMainForm& f) {
  // The status bar is given a width of 500 at its hinted height so the lamp is laid out before the
  // grab. Pixel (15, 8) is read as the lamp: dark green (0, 0x80, 0) when connected, red after a
  // failure.
  f.CataloguePanel->MainStatusBar->resize(500, f.CataloguePanel->MainStatusBar->sizeHint().height());
  return f.CataloguePanel->MainStatusBar->grab().toImage().pixelColor(15, 8);
}

// Ctrl+D in the main window, then the user's keys in the dialog as it shows (each key to the
// focused widget of the active dialog); returns the dialog's result.
int connectByKeys(TMainForm& f, ScriptedUi& ui, const std::function<void(TConnectForm*)>& play) {
  // Stays -1 if no dialog was shown during the key press.
  int result = -1;
  ui.onDialog = [&](QDialog* d) {
    // Starts from 0 (Rejected), so a script that never accepts reads as rejected. Showing the
    // dialog and making it active sends the key clicks to its focused widget.
    d->setResult(0);
    d->show();
    QApplication::setActiveWindow(d);
    play(static_cast<TConnectForm*>(d));
    // This value is what the code that opened the dialog gets back as its result.
    result = d->result();
    d->hide();
    return result;
  };
  f.show();
  QApplication::setActiveWindow(&f);
  // The dialog runs inside this call: the shortcut opens it, and onDialog plays the script before
  // the call returns.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
  // Cleared so that later dialogs are not answered by this script, whose lambda holds references
  // to locals of this function.
  ui.onDialog = nullptr;
  return result;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Reads focus at each press, so a sequence such as Tab then Return follows focus as it moves.
  QWidget* w = QApplication::focusWidget();
  QVERIFY(w);
  QTest::keyClick(w, key, modifiers);
}

struct Visit {
  const char* driver;
  QString server;
  QString database;
};

// Earlier runs of the program: connects to each in turn, the inputs filled in and then OK.
void saveHistory(const QList<Visit>& visits) {
  // Creates the database file the SQLite visits open; tempDir is passed as their server.
  QVERIFY(testenv::sqliteExec(testenv::tempPath("history.sqlite"), "create table if not exists t(x int);"));
  ScriptedUi ui;
  // The form is destroyed when this function returns; what btnOKClick saved to settings is what
  // later forms in the test load.
  TMainForm f;
  auto* d = f.ConnectForm;
  for (const Visit& v : visits) {
    choose(d->cbProvider, v.driver);
    d->cbServer->setEditText(v.server);
    d->cbDatabase->setEditText(v.database);
    d->edUserName->setText("postgres");
    d->btnOKClick();
    // On failure, the text of the last message box explains why the connection did not open.
    QVERIFY2(f.Connection.DB.isOpen(), qPrintable(ui.lastText()));
  }
}

QStringList items(const QComboBox* box) {
  QStringList r;
  for (int i = 0; i < box->count(); ++i) r << box->itemText(i);
  return r;
}

// Gives an empty array when the file does not exist yet.
QByteArray settingsFile() {
  QFile f(Settings::instance().filePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestConnectForm : public QObject {
  Q_OBJECT

private slots:
  void init() {
    // Removes the file and drops the cached instance, so values written by an earlier test survive
    // in neither.
    QFile::remove(Settings::instance().filePath());
    Settings::resetInstance();
  }

  void driversListedWithDescriptions() {
    TMainForm f;
    auto* box = f.ConnectForm->cbProvider;
    // With nothing saved, the provider box starts with no selection. Each driver's description is
    // kept in the tooltip role.
    QCOMPARE(box->currentIndex(), -1);
    for (const char* name : {testenv::PgDriver, testenv::SqliteDriver, testenv::TdsDriver, testenv::PgDataSource})
      QVERIFY2(box->findText(name) >= 0, name);
    const int pg = box->findText(testenv::PgDriver);
    QCOMPARE(box->itemData(pg, Qt::ToolTipRole).toString(), QString("PostgreSQL ODBC driver (Unicode version)"));
  }

  // The checks come in this order, each only once the earlier inputs are there.
  void validationMessages() {
    ScriptedUi ui;
    TMainForm f;
    auto* d = f.ConnectForm;
    // Each OK click adds one input: first none, then a provider, then a server. Each click stops
    // at the first missing input, so exactly three boxes appear.
    d->btnOKClick();
    choose(d->cbProvider, testenv::PgDriver);
    d->btnOKClick();
    d->cbServer->setEditText(pgServer());
    d->btnOKClick();
    QCOMPARE(ui.boxes.size(), 3);
    QCOMPARE(ui.boxes[0].text, QString("Не указан провайдер."));
    QCOMPARE(ui.boxes[1].text, QString("Не указан SQL сервер."));
    QCOMPARE(ui.boxes[2].text, QString("Не указана база данных."));
    for (const auto& b : ui.boxes) {
      QCOMPARE(b.caption, QString("Tarvenix"));
      QCOMPARE(b.icon, QMessageBox::Critical);
      QCOMPARE(b.buttons, QMessageBox::Ok);
    }
    // Every check failed, so the dialog is rejected, its texts are kept and no settings file is
    // written.
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(d->cbServer->currentText(), pgServer());
    QVERIFY(!f.Connection.DB.isOpen());
    QVERIFY(!QFile::exists(Settings::instance().filePath()));
  }

  void connectSavesLayoutButNeverThePassword() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    // The password holds ;, }, = and {, which matter inside an ODBC connection string; the
    // settings file must not contain it.
    fillPg(f.ConnectForm, "postgres", "tarvenix_pw", "p;w}d=1{x");
    f.ConnectForm->chLoadTable->setChecked(true);
    f.ConnectForm->chNoLoad->setChecked(true);
    ui.onDialog = [](QDialog* d) {
      static_cast<TConnectForm*>(d)->btnOKClick();
      return d->result();
    };
    // actConnect shows the dialog; the onDialog callback clicks OK, just as the user would.
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QVERIFY(f.Connection.DB.isOpen());

    auto& reg = Settings::instance();
    const auto key = platform::programKey();
    QCOMPARE(reg.readString(key, "Provider").value(), QString(testenv::PgDriver));
    QCOMPARE(reg.readString(key, "Server").value(), pgServer());
    QCOMPARE(reg.readString(key, "Database").value(), QString("postgres"));
    QCOMPARE(reg.readString(key, "User").value(), QString("tarvenix_pw"));
    // LoadTable is saved as 1 even though No load was also checked, and NoLoad itself is never
    // stored.
    const QList<std::pair<const char*, int>> flags = {{"WinAuth", 0},   {"LoadPrc", 1},  {"LoadFun", 1},
                                                      {"LoadTable", 1}, {"LoadView", 0}, {"LoadSys", 0}};
    for (const auto& [name, value] : flags) QCOMPARE(reg.readInt(key, name).value(), value);
    QVERIFY(!reg.hasValue(key, "NoLoad"));
    // Each server gets a key under Servers whose value names are the databases connected to on it.
    QCOMPARE(reg.valueNames(platform::programKey({"Servers", pgServer()})), QStringList{"postgres"});
    QVERIFY(!settingsFile().contains("p;w}d"));

    // Connected: caption, lamp and actions follow.
    QVERIFY2(f.windowTitle().startsWith("postgres."), qPrintable(f.windowTitle()));
    QVERIFY2(f.windowTitle().endsWith(" (tarvenix_pw)"), qPrintable(f.windowTitle()));
    QCOMPARE(lampColor(f), QColor(0, 0x80, 0));
    QVERIFY(testenv::action(&f, "actRefresh")->isEnabled());
    QVERIFY(testenv::action(f.EditForm, "actReloadInDB")->isEnabled());
    QVERIFY(testenv::action(f.EditForm, "actSQLExecute")->isEnabled());

    // The same server and database again add nothing; a new database adds a value.
    testenv::action(&f, "actConnect")->trigger();
    // Connecting again with the same server and database leaves both lists at one item.
    QCOMPARE(f.ConnectForm->cbServer->count(), 1);
    QCOMPARE(f.ConnectForm->cbDatabase->count(), 1);
    testenv::pgExec("drop database if exists second; create database second");
    f.ConnectForm->cbDatabase->setEditText("second");
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY(f.windowTitle().startsWith("second."));
    QCOMPARE(reg.valueNames(platform::programKey({"Servers", pgServer()})), (QStringList{"postgres", "second"}));
    QCOMPARE(f.ConnectForm->cbDatabase->count(), 2);
  }

  void cancelKeepsStateAndFailedAttemptDisconnects() {
    ScriptedUi ui;
    TMainForm f;
    fillPg(f.ConnectForm);
    ui.onDialog = [](QDialog* d) {
      static_cast<TConnectForm*>(d)->btnOKClick();
      return d->result();
    };
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY(f.Connection.DB.isOpen());
    const QString connected = f.windowTitle();

    ui.onDialog = nullptr; // Cancel
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY(f.Connection.DB.isOpen());
    QCOMPARE(f.windowTitle(), connected);
    QVERIFY(testenv::action(&f, "actRefresh")->isEnabled());

    // A server where nothing listens: the driver's message in the standard error box.
    QTcpServer probe;
    // Listening on port 0 and then closing yields a free local port on which nothing listens, so
    // the connection is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    f.ConnectForm->cbServer->setEditText(QStringLiteral("127.0.0.1:%1").arg(closedPort));
    // Taken before the attempt so the test can show that a failed connect writes nothing.
    const QByteArray before = settingsFile();
    ui.onDialog = [](QDialog* d) {
      static_cast<TConnectForm*>(d)->btnOKClick();
      return d->result();
    };
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY(!f.Connection.DB.isOpen());
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(ui.boxes[0].text.contains("connect", Qt::CaseInsensitive), qPrintable(ui.boxes[0].text));
    // Disconnected, the caption falls back to the bare program name.
    QCOMPARE(f.windowTitle(), QString("Tarvenix"));
    QVERIFY(!testenv::action(&f, "actRefresh")->isEnabled());
    QCOMPARE(lampColor(f), QColor(0xFF, 0, 0));
    QCOMPARE(settingsFile(), before);
  }

  // When the connection query fails on an open connection, the dialog's texts make the caption.
  void fallbackCaption() {
    ScriptedUi ui;
    TMainForm f;
    fillPg(f.ConnectForm, "postgres", "postgres");
    ui.onDialog = [](QDialog* d) {
      static_cast<TConnectForm*>(d)->btnOKClick();
      return d->result();
    };
    testenv::action(&f, "actConnect")->trigger();
    QVERIFY(f.Connection.DB.isOpen());
    // A function of the search path that fails shadows the built-in one the query calls,
    // while the session itself stays open.
    QVERIFY(
        testenv::pgExec("create schema if not exists trap; create or replace function "
                        "trap.current_database() returns name language sql as 'select (1/0)::text::name'"));
    // With trap ahead of pg_catalog, current_database() resolves to the function that divides by
    // zero. The caption query fails while the session stays open.
    f.Connection.DB.execute("set search_path = trap, pg_catalog");
    f.Connection.OnConnectStateChanged();
    // The fallback is driver.server.database - user, taken from the dialog. For example, driver D
    // with server h:p gives "D.h:p.postgres - postgres".
    QCOMPARE(f.windowTitle(), QStringLiteral("%1.%2.postgres - postgres").arg(testenv::PgDriver, pgServer()));
    QVERIFY(ui.boxes.isEmpty());
  }

  void brokenConnectionIsCaught() {
    // A server of this test's own, so stopping it disturbs no other test.
    const QString dir = testenv::tempPath("pg-gone");
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    // The testdb script starts a server of this test's own in dir on the free port. An exit code
    // of 0 means it started.
    QCOMPARE(QProcess::execute(testenv::scriptPath("testdb"), {"start", dir, QString::number(port)}), 0);

    ScriptedUi ui;
    TMainForm f;
    // ConnectWith takes a full ODBC connection string and bypasses the dialog.
    QVERIFY(f.ConnectWith(QStringLiteral("Driver={%1};Server=127.0.0.1;Port=%2;Database=postgres;Uid=postgres")
                              .arg(testenv::PgDriver)
                              .arg(port)));
    QVERIFY(f.Connection.CheckConnect(&f));
    QVERIFY(testenv::action(&f, "actRefresh")->isEnabled());
    QCOMPARE(QProcess::execute(testenv::scriptPath("testdb"), {"stop", dir}), 0);

    // With the server stopped, CheckConnect returns false, shows a single message and closes the
    // connection.
    QVERIFY(!f.Connection.CheckConnect(&f));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Соединение"));
    QCOMPARE(ui.boxes[0].text, QString("Соединение с базой данных отсутствует."));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(!f.Connection.DB.isOpen());
    QVERIFY(!testenv::action(&f, "actRefresh")->isEnabled());
    QCOMPARE(lampColor(f), QColor(0xFF, 0, 0));
    QCOMPARE(f.windowTitle(), QString("Tarvenix"));
    // Not open any more: no second message.
    QVERIFY(!f.Connection.CheckConnect(&f));
    QCOMPARE(ui.boxes.size(), 1);
  }

  void serverWithBackslashAndClearList() {
    {
      TMainForm f;
      auto* d = f.ConnectForm;
      choose(d->cbProvider, testenv::TdsDriver);
      d->cbServer->setEditText("HOST\\INST");
      d->cbDatabase->setEditText("Sales");
      d->SaveSettings();
      d->cbDatabase->setEditText("Stock");
      d->SaveSettings();
      d->cbServer->setEditText("other");
      d->cbDatabase->setEditText("x");
      d->SaveSettings();
    }
    auto& reg = Settings::instance();
    // A backslash in a server name is stored in the key name as "%/", so "HOST\INST" becomes
    // "HOST%/INST".
    QCOMPARE(reg.subKeys(platform::programKey({"Servers"})), (QStringList{"HOST%/INST", "other"}));

    TMainForm f;
    auto* d = f.ConnectForm;
    // The last saved server is shown and listed second. The database list holds only that server's
    // one database.
    QCOMPARE(d->cbServer->currentText(), QString("other"));
    QCOMPARE(d->cbServer->itemText(0), QString("HOST\\INST"));
    QCOMPARE(d->cbDatabase->count(), 1);
    d->cbServer->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand. The pick then
    // loads that server's databases and its saved provider.
    emit d->cbServer->activated(0);
    QCOMPARE(d->cbDatabase->count(), 2);
    QCOMPARE(d->cbDatabase->currentText(), QString("Sales"));
    QCOMPARE(d->cbProvider->currentText(), QString(testenv::TdsDriver));

    // Clear list empties both boxes and removes the whole Servers key, but the top-level Server
    // value stays.
    d->mnClearList->trigger();
    QCOMPARE(d->cbServer->count(), 0);
    QCOMPARE(d->cbServer->currentText(), QString());
    QCOMPARE(d->cbDatabase->count(), 0);
    QVERIFY(!reg.hasKey(platform::programKey({"Servers"})));
    QCOMPARE(reg.readString(platform::programKey(), "Server").value(), QString("other"));
  }

  // Enter in the server box is the dialog's OK, whatever the list of servers holds.
  void enterInServerConnectsToTheShownServer() {
    testenv::pgFreshDatabase("shop");
    // The last visit is shown, and focus starts in the server box, where Return acts as the
    // dialog's OK.
    saveHistory(
        {{testenv::SqliteDriver, testenv::tempDir(), "history.sqlite"}, {testenv::PgDriver, pgServer(), "shop"}});
    ScriptedUi ui;
    TMainForm f;
    QStringList seen;
    const int result = connectByKeys(f, ui, [&](TConnectForm* d) {
      QCOMPARE(QApplication::focusWidget(), d->cbServer);
      press(Qt::Key_Return);
      seen << d->cbServer->currentText() << d->cbDatabase->currentText();
    });
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QCOMPARE(seen, (QStringList{pgServer(), "shop"}));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY2(f.windowTitle().startsWith("shop."), qPrintable(f.windowTitle()));
  }

  // Leaving the boxes keeps the saved texts; a second server earlier in the list must not
  // stand in for the saved one.
  void leavingTheBoxesKeepsTheSavedTexts() {
    testenv::pgFreshDatabase("shop");
    testenv::pgFreshDatabase("big");
    saveHistory({{testenv::SqliteDriver, testenv::tempDir(), "history.sqlite"},
                 {testenv::PgDriver, pgServer(), "big"},
                 {testenv::PgDriver, pgServer(), "shop"}});
    ScriptedUi ui;
    TMainForm f;
    QStringList seen;
    const int result = connectByKeys(f, ui, [&](TConnectForm* d) {
      for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        seen << d->cbServer->currentText() + " " + d->cbDatabase->currentText();
      }
      // Two Backtabs come back from the password box to the database box.
      press(Qt::Key_Backtab);
      press(Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget(), d->cbDatabase);
      press(Qt::Key_Return);
    });
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QCOMPARE(seen, QStringList(3, pgServer() + " shop"));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY2(f.windowTitle().startsWith("shop."), qPrintable(f.windowTitle()));
  }

  // A server typed rather than picked leaves the databases alone, and every database connected
  // to joins the list, whatever its server.
  void typedServerKeepsTheDatabases() {
    testenv::pgFreshDatabase("shop");
    testenv::pgFreshDatabase("big");
    saveHistory({{testenv::PgDriver, pgServer(), "big"},
                 {testenv::PgDriver, pgServer(), "shop"},
                 {testenv::SqliteDriver, testenv::tempDir(), "history.sqlite"}});
    ScriptedUi ui;
    TMainForm f;
    auto* d = f.ConnectForm;
    QCOMPARE(items(d->cbDatabase), QStringList{"history.sqlite"});
    QStringList seen;
    const int result = connectByKeys(f, ui, [&](TConnectForm* d) {
      choose(d->cbProvider, testenv::PgDriver);
      // Ctrl+A selects the whole server text so the typed server replaces it.
      press(Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), pgServer());
      press(Qt::Key_Tab);
      seen << d->cbDatabase->currentText() << items(d->cbDatabase).join(',');
      press(Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), "big");
      press(Qt::Key_Return);
    });
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    // Tabbing out of a typed server leaves the database text and list unchanged.
    QCOMPARE(seen, (QStringList{"history.sqlite", "history.sqlite"}));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY2(f.windowTitle().startsWith("big."), qPrintable(f.windowTitle()));
    // big joins the database list next to history.sqlite, although that entry came from another
    // server.
    QCOMPARE(items(d->cbDatabase), (QStringList{"big", "history.sqlite"}));
    QCOMPARE(d->cbServer->currentText(), pgServer());
  }

  // PostgreSQL tells "Big" from "big": a typed name known in another case stays as typed.
  void typedDatabaseKeepsItsCase() {
    testenv::pgFreshDatabase("big");
    // Both big and Big exist, and history only knows big. Typing Big must connect to Big, not to
    // the saved big.
    QVERIFY(testenv::pgExec("drop database if exists \"Big\"; create database \"Big\""));
    saveHistory({{testenv::PgDriver, pgServer(), "big"}});
    ScriptedUi ui;
    TMainForm f;
    const int result = connectByKeys(f, ui, [&](TConnectForm*) {
      press(Qt::Key_Tab);
      press(Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), "Big");
      press(Qt::Key_Return);
    });
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY2(f.windowTitle().startsWith("Big."), qPrintable(f.windowTitle()));
  }

  // Picking a server from its list, by the open list or by the arrow keys, shows its databases.
  void pickedServerShowsItsDatabases_data() {
    QTest::addColumn<QList<int>>("keys");
    // F4 opens the list, Down moves to the next entry and Return picks it. In the closed box a
    // single Down changes the item directly.
    QTest::newRow("open list") << QList<int>{Qt::Key_F4, Qt::Key_Down, Qt::Key_Return};
    QTest::newRow("arrow") << QList<int>{Qt::Key_Down};
  }
  void pickedServerShowsItsDatabases() {
    QFETCH(QList<int>, keys);
    saveHistory({{testenv::PgDriver, pgServer(), "shop"},
                 {testenv::PgDriver, pgServer(), "big"},
                 {testenv::SqliteDriver, testenv::tempDir(), "history.sqlite"}});
    ScriptedUi ui;
    TMainForm f;
    QStringList seen;
    connectByKeys(f, ui, [&](TConnectForm* d) {
      for (int key : keys) {
        press(Qt::Key(key));
        if (key == Qt::Key_F4) QVERIFY(d->cbServer->view()->isVisible());
      }
      seen << d->cbServer->currentText() << d->cbDatabase->currentText() << items(d->cbDatabase).join(',');
    });
    // Either way, the PostgreSQL server is shown with big as its database and both of its
    // databases listed.
    QCOMPARE(seen, (QStringList{pgServer(), "big", "big,shop"}));
  }

  void dialogFitsItsTexts() {
    ScriptedUi ui;
    TMainForm f;
    QStringList cut;
    QSize size;
    connectByKeys(f, ui, [&](TConnectForm* d) {
      size = d->size();
      // Equal minimum and maximum size mean the dialog cannot be resized. Every button and label
      // must be at least its size hint, or its text is reported as cut.
      QVERIFY(d->minimumSize() == d->maximumSize());
      for (QWidget* w : d->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)) continue;
        if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height())
          cut << w->objectName() + ": " + w->property("text").toString();
      }
    });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    QVERIFY(size.width() >= 298 && size.height() >= 479);
  }

  void passwordShowsStars() {
    ScriptedUi ui;
    TMainForm f;
    QString shown;
    connectByKeys(f, ui, [&](TConnectForm* d) {
      // Three Tabs from the server box reach the password box. Its echo mode shows one star per
      // character typed.
      for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), d->edPassword);
      QTest::keyClicks(d->edPassword, "p;w");
      shown = d->edPassword->displayText();
    });
    QCOMPARE(shown, QString("***"));
  }

  void checkBoxes() {
    TMainForm f;
    auto* d = f.ConnectForm;
    // Windows authentication disables both the user name and the password fields.
    d->chWinAuth->setChecked(true);
    QVERIFY(!d->edUserName->isEnabled());
    QVERIFY(!d->edPassword->isEnabled());
    d->chWinAuth->setChecked(false);
    QVERIFY(d->edUserName->isEnabled());
    // No load disables the five load boxes but keeps their check marks.
    d->chNoLoad->setChecked(true);
    for (QCheckBox* c : {d->chLoadPrc, d->chLoadFun, d->chLoadTable, d->chLoadView, d->chLoadSys})
      QVERIFY(!c->isEnabled());
    QVERIFY(d->chLoadPrc->isChecked());
    d->chNoLoad->setChecked(false);
    QVERIFY(d->chLoadSys->isEnabled());
  }

  void vanishedProviderLeavesNoSelection() {
    // A saved provider that is no longer listed leaves no selection, so OK reports a missing
    // provider.
    Settings::instance().writeString(platform::programKey(), "Provider", "Driver Long Gone");
    ScriptedUi ui;
    TMainForm f;
    QCOMPARE(f.ConnectForm->cbProvider->currentIndex(), -1);
    f.ConnectForm->cbServer->setEditText("s");
    f.ConnectForm->cbDatabase->setEditText("d");
    f.ConnectForm->btnOKClick();
    QCOMPARE(ui.lastText(), QString("Не указан провайдер."));
  }

  void sqliteAndDataSource() {
    ScriptedUi ui;
    const QString file = testenv::tempPath("demo.sqlite");
    QVERIFY(testenv::sqliteExec(file, "create table t(x int);"));
    TMainForm f;
    auto* d = f.ConnectForm;
    choose(d->cbProvider, testenv::SqliteDriver);
    // For SQLite the server box holds the folder and the database box holds the file name in it;
    // the caption starts with the file name.
    d->cbServer->setEditText(testenv::tempDir());
    d->cbDatabase->setEditText("demo.sqlite");
    d->btnOKClick();
    QVERIFY2(f.Connection.DB.isOpen(), qPrintable(ui.lastText()));
    f.Connection.OnConnectStateChanged();
    QVERIFY2(f.windowTitle().startsWith("demo.sqlite."), qPrintable(f.windowTitle()));

    choose(d->cbProvider, testenv::PgDataSource);
    // For a data source the server box holds the data source name. The database system is still
    // reported as PostgreSQL.
    d->cbServer->setEditText("dsn");
    d->cbDatabase->setEditText("postgres");
    d->edUserName->setText("postgres");
    d->btnOKClick();
    QVERIFY2(f.Connection.DB.isOpen(), qPrintable(ui.lastText()));
    QCOMPARE(f.Connection.DB.dbmsName(), QString("PostgreSQL"));
  }
};

TARVENIX_TEST_MAIN(TestConnectForm)
#include "tst_connectform.moc"
