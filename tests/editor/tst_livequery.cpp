// The live query window on the test PostgreSQL and on SQLite: opened from a query window
// with Ctrl+Alt+E, played with keys where a user's keys arrive, checked on the server.
#include <QAction>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "app/mainform.h"
#include "connection/connectionservice.h"
#include "db/connection.h"
#include "editor/editform.h"
#include "editor/livequeryform.h"
#include "editor/synedit.h"
#include "liveprobe.h"
#include "results/livemodel.h"
#include "results/resultpanel.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// Drives the live query window end to end against a PostgreSQL database made once per run, plus
// one SQLite file. Before each case, init rebuilds three small tables and opens a new query window
// on a new TConnectionService. runLive passes SQL and a lambda to liveprobe::play, and the lambda
// acts on the live window through key and typeText, which go to whichever widget holds focus.
// Message boxes, file names and dialogs go through the shared ScriptedUi: answers and fileNames
// are set before the action that asks for them, and boxes records what was shown. After the window
// closes, server reads the outcome over the separate m_other session, so checks see what the
// database holds rather than what the grid shows.
const QString kDatabase = QStringLiteral("tvx_live");

// Returns an empty array when the file can't be opened, so a missing output never equals expected
// nonempty bytes.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns only from this helper: a lost focus records a failure and skips the click, but
// the calling lambda keeps running.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QVERIFY(QApplication::focusWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
  // The item editor hands its value over in a queued call, as it does for the user.
  QCoreApplication::processEvents();
}

// Types text where the keys arrive (any alphabet: QTest's own typing knows only ASCII).
void typeText(const QString& text) {
  // Each character is sent with Key_A as its key code and the character as its text, so widgets
  // that read the event text get the real letter; unlike key, no events are processed afterwards.
  for (QChar ch : text) {
    QVERIFY(QApplication::focusWidget());
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_A, QString(ch), Qt::NoModifier);
  }
}

// Streams the file into the hash rather than reading it whole, which matters for the 100 MiB
// output; an open or read failure gives an empty array, never equal to a hex digest.
QByteArray fileMd5(const QString& path) {
  QFile f(path);
  QCryptographicHash md5(QCryptographicHash::Md5);
  if (!f.open(QIODevice::ReadOnly) || !md5.addData(&f)) return {};
  return md5.result().toHex();
}

// Opens the grid's menu, as a right click does, and closes it: its items are set for the cell.
void openMenu(TLiveQueryForm* f) {
  // popup returns at once, unlike exec, so the menu can be hidden on the next line; callers must
  // set the current index first and read mnLoadField or mnSaveField only after this.
  f->MenuGrid->popup(f->DBGrid->viewport()->mapToGlobal(QPoint(4, 4)));
  f->MenuGrid->hide();
}

// Goes through DisplayRole, so the text is what the grid shows, such as (BLOB) for a value that
// waits on a file, not the stored bytes.
QString cell(TLiveQueryForm* f, int row, int column) {
  return f->Model()->data(f->Model()->index(row, column), Qt::DisplayRole).toString();
}

} // namespace

// Each slot runs between init and cleanup, so every case starts from the same rows and a new query
// window; only m_other and the database outlive a case.
class TestLiveQuery : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void emptyTableThenInsertAskedOnClose();
  void editPostsToTheServer();
  void concurrentChangeIsRefusedAndKept();
  void deleteOfAChangedRowIsRefused();
  void quotedCyrillicNames();
  void joinOpensReadOnly();
  void wideColumnAndTextPanel();
  void columnsFitTheirFirstRows();
  void specialFilesAreRefused();
  void copyRecordLeavesTheKeyToTheServer();
  void binaryValueSavedAndLoadedBack();
  void largeFileStreamedAndSavedBack();
  void vanishedFileKeepsTheEdit();
  void sqliteInsertReadsTheRowBack();
  void openErrorIsReported();
  void disabledWhileTheWindowRuns();
  void ctrlAltEFromAResultGrid();
  void escStopsTheFetch();
  void lostConnectionKeepsTheEditAndReconnects();
  void dockedWindowNamesItsLiveWindow();

private:
  // Puts sql into a query window, presses Ctrl+Alt+E in its editor and plays the live window
  // with play while it is shown.
  void runLive(const QString& sql, const std::function<void(TLiveQueryForm*)>& play);
  // Reads through m_other, never the window's connection, so it sees only what was committed.
  QVariant server(const QString& sql);

  // Recreated in init; sqliteInsertReadsTheRowBack and escStopsTheFetch reopen it with another
  // connection string before the live window opens.
  TConnectionService* m_connection = nullptr;
  TEditForm* m_window = nullptr;
  ScriptedUi* m_ui = nullptr;
  // Opened once for the whole run; tests use it to change rows behind the live window and to read
  // results afterwards.
  db::Connection m_other;
};

void TestLiveQuery::initTestCase() {
  // The database is made once; its tables are rebuilt in init, so m_other can stay connected
  // across cases.
  testenv::pgFreshDatabase(kDatabase);
  m_other.open(testenv::pgConnectionString(kDatabase));
}

void TestLiveQuery::init() {
  // Dropping and recreating each case restarts the serial keys: items gets ids 1, 2, 3, so a later
  // insert gets 4. The third table's name has a space and embedded double quotes, doubled inside
  // the quoted identifier.
  QVERIFY(testenv::pgExec(
      QStringLiteral("drop table if exists items, empty_t, \"Кв \"\"т\"\"\";"
                     "create table items(id serial primary key, name text, n int, data bytea, "
                     "note varchar(2000));"
                     "insert into items(name, n, data, note) values ('a', 1, '\\x0001ff', repeat('long ', 200)),"
                     "('b', 2, null, 'short'), ('c', 3, null, null);"
                     "create table empty_t(id serial primary key, v text);"
                     "create table \"Кв \"\"т\"\"\"(\"Код\" serial primary key, \"Имя x\" text);"
                     "insert into \"Кв \"\"т\"\"\"(\"Имя x\") values ('было');"),
      kDatabase));
  // A new ScriptedUi per case keeps answers, recorded boxes and onDialog from one case out of the
  // next, which boxes.last() and box counts rely on.
  m_ui = new ScriptedUi;
  m_connection = new TConnectionService;
  m_connection->Open(testenv::pgConnectionString(kDatabase));
  m_window = new TEditForm(*m_connection, nullptr);
  m_window->resize(900, 600);
  m_window->show();
  // key and typeText send to QApplication::focusWidget, so the window must be exposed before any
  // case presses a key.
  QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestLiveQuery::cleanup() {
  // Order matters: the window was built on *m_connection, so it is deleted before the connection.
  delete m_window;
  delete m_connection;
  delete m_ui;
}

QVariant TestLiveQuery::server(const QString& sql) {
  const db::Value v = m_other.query(sql).value(0).value(0);
  // SQL NULL becomes a null QVariant, so callers that call toString get an empty string.
  return v.isNull() ? QVariant() : QVariant(v.toString());
}

void TestLiveQuery::runLive(const QString& sql, const std::function<void(TLiveQueryForm*)>& play) {
  // On failure the message is the last box text ScriptedUi recorded, so a failed play shows what
  // the window reported.
  QVERIFY2(liveprobe::play(m_window, *m_ui, sql, play), qPrintable(m_ui->lastText()));
}

void TestLiveQuery::emptyTableThenInsertAskedOnClose() {
  runLive(QStringLiteral("select * from empty_t"), [&](TLiveQueryForm* f) {
    QCOMPARE(f->size(), QSize(1144, 660));
    QCOMPARE(f->windowTitle(), m_window->windowTitle());
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("Нет записей"));
    QVERIFY(!testenv::action(f, "actDelete")->isEnabled());
    key(Qt::Key_Insert);
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("Новая запись"));
    QVERIFY(testenv::action(f, "actPost")->isEnabled());
    // Column 1 is v; column 0, the serial key, is left empty for the server to fill.
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
    typeText(QStringLiteral("новое"));
    key(Qt::Key_Return);
    // Closing with the row unposted asks; Yes posts it.
    m_ui->answers = {QMessageBox::Yes};
    // Shift+Esc closes the window with the new row still unposted, which raises the question
    // answered by the queued Yes.
    key(Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(!f->isVisible());
    QCOMPARE(m_ui->boxes.last().text, QStringLiteral("Сохранить изменения записи?"));
  });
  // One query checks value and generated key together: новое and id 1 give новое:1.
  QCOMPARE(server("select v || ':' || id from empty_t").toString(), QStringLiteral("новое:1"));
}

void TestLiveQuery::editPostsToTheServer() {
  runLive(QStringLiteral("select id, name, n from items order by id"), [&](TLiveQueryForm* f) {
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("1 из 3"));
    // The grid has the keyboard from the start: Down and Up move the row.
    QCOMPARE(QApplication::focusWidget(), f->DBGrid);
    key(Qt::Key_Down);
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("2 из 3"));
    key(Qt::Key_Up);
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("1 из 3"));
    QVERIFY(testenv::action(f, "actEdit")->isEnabled());
    // Column 2 is n in row 1, so after the post the server's n for id 1 becomes 42.
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 2));
    typeText(QStringLiteral("42"));
    key(Qt::Key_Return);
    // Return ends the cell edit, but the row stays in Edit until it is posted.
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Edit);
    // The row being edited is lime but for the focused cell.
    const QImage image = f->DBGrid->viewport()->grab().toImage();
    const QRect other = f->DBGrid->visualRect(f->Model()->index(0, 1));
    // The cell in column 1 is sampled away from the focused cell in column 2: its centre has the
    // row colour and its corner the grid line.
    QCOMPARE(image.pixelColor(other.center() + QPoint(0, 0)).name(), QStringLiteral("#00ff00"));
    QCOMPARE(image.pixelColor(other.topLeft()).name(), QStringLiteral("#c0c0c0"));
    // Leaving the row posts it.
    key(Qt::Key_Down);
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("2 из 3"));
  });
  QCOMPARE(server("select n from items where id = 1").toString(), QStringLiteral("42"));
}

void TestLiveQuery::concurrentChangeIsRefusedAndKept() {
  runLive(QStringLiteral("select id, name from items order by id"), [&](TLiveQueryForm* f) {
    // The other session changes row 1 after the live window read it, so posting row 1 finds the
    // row changed.
    m_other.execute(QStringLiteral("update items set name = 'theirs' where id = 1"));
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
    typeText(QStringLiteral("mine"));
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    // Down tries to post; after the refusal the cursor goes back to row 0, and QTRY_COMPARE lets
    // events run until it does.
    QTRY_COMPARE(f->DBGrid->currentIndex().row(), 0);
    QVERIFY2(m_ui->lastText().contains(QStringLiteral("изменена или удалена другим пользователем")),
             qPrintable(m_ui->lastText()));
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Edit);
    // The refused edit is kept in the grid, not replaced by the server's value.
    QCOMPARE(cell(f, 0, 1), QStringLiteral("mine"));
    // Esc drops the edit; refresh shows the server's row.
    key(Qt::Key_Escape);
    QVERIFY(f->isVisible());
    testenv::action(f, "actRefresh")->trigger();
    QCOMPARE(cell(f, 0, 1), QStringLiteral("theirs"));
  });
  // Nothing from this window reached the server: the other session's value stands.
  QCOMPARE(server("select name from items where id = 1").toString(), QStringLiteral("theirs"));
}

// Ctrl+Del on a row that another session changed after it was read deletes nothing.
void TestLiveQuery::deleteOfAChangedRowIsRefused() {
  runLive(QStringLiteral("select id, name, n from items order by id"), [&](TLiveQueryForm* f) {
    // Row 2 changes on the server after the live window read it, so the delete that follows must
    // find it changed.
    m_other.execute(QStringLiteral("update items set name = 'changed2' where id = 2"));
    key(Qt::Key_Down);
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("2 из 3"));
    // Ok answers the confirmation; the box before last is that confirmation and the last is the
    // refusal.
    m_ui->answers = {QMessageBox::Ok};
    key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_ui->boxes.value(m_ui->boxes.size() - 2).text, QStringLiteral("Удалить запись?"));
    QVERIFY2(m_ui->lastText().contains(QStringLiteral("изменена или удалена другим пользователем")),
             qPrintable(m_ui->lastText()));
    // The refused delete leaves all three rows in the grid.
    QCOMPARE(f->Model()->rowCount(), 3);
  });
  QCOMPARE(server("select name from items where id = 2").toString(), QStringLiteral("changed2"));
}

void TestLiveQuery::quotedCyrillicNames() {
  runLive(QStringLiteral("select * from \"Кв \"\"т\"\"\""), [&](TLiveQueryForm* f) {
    // Quoted Cyrillic table and column names still give an editable model.
    QVERIFY(f->Model()->Editable());
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
    // The value carries single quotes; the final check reads it back unchanged through the quoted
    // names.
    typeText(QStringLiteral("стало 'x'"));
    key(Qt::Key_Return);
    testenv::action(f, "actPost")->trigger();
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
  });
  QCOMPARE(server("select \"Имя x\" from \"Кв \"\"т\"\"\"").toString(), QStringLiteral("стало 'x'"));
}

void TestLiveQuery::joinOpensReadOnly() {
  runLive(QStringLiteral("select i.id, i.name, e.v from items i left join empty_t e on e.id = i.id order by i.id"),
          [&](TLiveQueryForm* f) {
            QCOMPARE(f->lbRecNo->text(), QStringLiteral("1 из 3"));
            // The tooltip begins with the read-only notice; the label still shows the row
            // position.
            QVERIFY(f->lbRecNo->toolTip().startsWith(QStringLiteral("Только чтение")));
            for (QAction* a : {testenv::action(f, "actInsert"), testenv::action(f, "actDelete"),
                               testenv::action(f, "actEdit"), testenv::action(f, "actPost")})
              QVERIFY(!a->isEnabled());
            // Moving between rows stays enabled when editing is off.
            QVERIFY(testenv::action(f, "actNext")->isEnabled());
            f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
            // Typing and Insert on the read-only grid change nothing: the state stays Browse and
            // row 1 keeps a.
            typeText(QStringLiteral("zzz"));
            key(Qt::Key_Insert);
            QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
            QCOMPARE(cell(f, 0, 1), QStringLiteral("a"));
          });
}

void TestLiveQuery::wideColumnAndTextPanel() {
  runLive(QStringLiteral("select id, note, name from items order by id"), [&](TLiveQueryForm* f) {
    // note holds 200 repeats of "long " in row 1, so its column reaches the 300-pixel cap; id
    // stays narrower.
    QCOMPARE(f->DBGrid->columnWidth(1), 300);
    QVERIFY(f->DBGrid->columnWidth(0) < 300);
    QVERIFY(!f->DBMemo->isVisible());
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
    // Ctrl+P toggles the text panel and its tool button; the panel shows the current cell's full
    // value.
    key(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(f->DBMemo->isVisible());
    QVERIFY(f->tbMemo->isChecked());
    QCOMPARE(f->DBMemo->toPlainText(), QStringLiteral("long ").repeated(200));
    // The panel follows the current cell: Right moves to name, whose row 1 value is a.
    key(Qt::Key_Right);
    QCOMPARE(f->DBMemo->toPlainText(), QStringLiteral("a"));
    key(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!f->DBMemo->isVisible());
  });
}

// Titles shorter than the values: each column is as wide as the values of its first rows
// need (none shows cut), and no wider than 300 pixels.
void TestLiveQuery::columnsFitTheirFirstRows() {
  runLive(QStringLiteral("select id as i, name || ' and more words' as n, n * 1000003 as x, note as t "
                         "from items order by id"),
          [&](TLiveQueryForm* f) {
            // Expected width is the larger of the header hint and every row's cell hint, capped at
            // 300 pixels.
            for (int j = 0; j < f->Model()->columnCount(); ++j) {
              int need = f->DBGrid->horizontalHeader()->sectionSizeHint(j);
              for (int r = 0; r < f->Model()->rowCount(); ++r)
                need = qMax(need, f->DBGrid->sizeHintForIndex(f->Model()->index(r, j)).width());
              QCOMPARE(f->DBGrid->columnWidth(j), qMin(need, 300));
            }
            // The suffix makes column n's values wider than its one-letter title, so values, not
            // the title, set the width.
            QVERIFY(f->DBGrid->columnWidth(1) > f->DBGrid->horizontalHeader()->sectionSizeHint(1));
            // Column t holds the long note, so it reaches the cap.
            QCOMPARE(f->DBGrid->columnWidth(3), 300);
          });
}

// "Загрузить из файла" refuses a device or a pipe at once, into a text as into a binary
// value: nothing waits for a writer or reads without end, and the row keeps its value.
void TestLiveQuery::specialFilesAreRefused() {
  const QString pipe = testenv::tempPath(QStringLiteral("value.pipe"));
  // A named pipe with no writer: opening it for reading would wait for one.
  QVERIFY(testenv::makeFifo(pipe));
  runLive(QStringLiteral("select id, name, data from items order by id"), [&](TLiveQueryForm* f) {
    f->DBGrid->setCurrentIndex(f->Model()->index(1, 1));
    // Edit mode is needed for mnLoadField to be enabled.
    testenv::action(f, "actEdit")->trigger();
    // A text column (name) and a binary one (data), each with /dev/zero and the pipe: four
    // attempts, each refused.
    for (int column : {1, 2}) {
      for (const QString& path : {QStringLiteral("/dev/zero"), pipe}) {
        f->DBGrid->setCurrentIndex(f->Model()->index(1, column));
        openMenu(f);
        QVERIFY(testenv::action(f, "mnLoadField")->isEnabled());
        m_ui->fileNames = {path};
        // Clearing first means a size of 1 proves exactly one box per attempt.
        m_ui->boxes.clear();
        testenv::action(f, "mnLoadField")->trigger();
        QCOMPARE(m_ui->boxes.size(), 1);
        QVERIFY2(m_ui->lastText().contains(QStringLiteral("не обычный файл")), qPrintable(m_ui->lastText()));
      }
    }
    // No file was attached to row 2's data, and its name keeps b.
    QVERIFY(!f->Model()->PendingFile(1, 2));
    QCOMPARE(cell(f, 1, 1), QStringLiteral("b"));
    // The row is still in Edit when the window closes; No declines the save question, so nothing
    // is posted.
    m_ui->answers = {QMessageBox::No};
  });
}

void TestLiveQuery::copyRecordLeavesTheKeyToTheServer() {
  runLive(QStringLiteral("select * from items order by id"), [&](TLiveQueryForm* f) {
    f->DBGrid->setCurrentIndex(f->Model()->index(1, 1));
    // Ctrl+Insert copies the current row (row 2: b, 2, short) into a new row.
    key(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("Новая запись"));
    const int row = f->DBGrid->currentIndex().row();
    // The key column of the copy is empty, left for the server to fill.
    QCOMPARE(cell(f, row, 0), QString());
    QCOMPARE(cell(f, row, 1), QStringLiteral("b"));
    testenv::action(f, "actPost")->trigger();
    // After the post the row shows the server's key: ids 1 to 3 exist, so the serial gives 4.
    QCOMPARE(cell(f, row, 0), QStringLiteral("4"));
  });
  // The copy's name, n and note concatenate as b, 2, short into b2short.
  QCOMPARE(server("select name || n || note from items where id = 4").toString(), QStringLiteral("b2short"));
}

void TestLiveQuery::binaryValueSavedAndLoadedBack() {
  // 300000 random bytes: the same array is compared against the saved file and the server's md5.
  QByteArray bytes(300000, Qt::Uninitialized);
  for (char& c : bytes) c = char(QRandomGenerator::global()->generate());
  const QString in = testenv::tempPath(QStringLiteral("in.bin")), out = testenv::tempPath(QStringLiteral("out.bin"));
  QFile file(in);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  runLive(QStringLiteral("select id, n, data from items order by id"), [&](TLiveQueryForm* f) {
    auto popup = [&](int row, int column) {
      f->DBGrid->setCurrentIndex(f->Model()->index(row, column));
      openMenu(f);
    };
    // Column 1 is n, an int, so saving to a file is off; column 2 is data.
    popup(0, 1);
    QVERIFY(!testenv::action(f, "mnSaveField")->isEnabled());
    popup(0, 2);
    QVERIFY(testenv::action(f, "mnSaveField")->isEnabled());
    // Loading needs Edit mode, so it is off while the row is only browsed.
    QVERIFY(!testenv::action(f, "mnLoadField")->isEnabled());
    m_ui->fileNames = {out};
    testenv::action(f, "mnSaveField")->trigger();
    // Row 1's data was inserted as \x0001ff, so the saved file holds those three bytes.
    QCOMPARE(readFile(out), QByteArray::fromHex("0001ff"));

    testenv::action(f, "actEdit")->trigger();
    popup(0, 2);
    QVERIFY(testenv::action(f, "mnLoadField")->isEnabled());
    m_ui->fileNames = {in};
    testenv::action(f, "mnLoadField")->trigger();
    testenv::action(f, "actPost")->trigger();
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
    // The same out file is written again, now with the posted value.
    m_ui->fileNames = {out};
    popup(0, 2);
    testenv::action(f, "mnSaveField")->trigger();
  });
  QCOMPARE(readFile(out), bytes);
  // Both ends are checked: the file saved back and the server's md5 of the stored value.
  QCOMPARE(server("select md5(data) from items where id = 1").toString(),
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
}

void TestLiveQuery::largeFileStreamedAndSavedBack() {
  const QString in = testenv::tempPath(QStringLiteral("big.bin")), out = testenv::tempPath(QStringLiteral("big.out"));
  // 100 × 1048576 + 7 = 104857607 bytes; writePatternFile returns the hex md5 compared below.
  const qint64 size = 100 * 1048576 + 7;
  const QByteArray md5 = testenv::writePatternFile(in, size);
  runLive(QStringLiteral("select id, data from items order by id"), [&](TLiveQueryForm* f) {
    f->DBGrid->setCurrentIndex(f->Model()->index(1, 1));
    testenv::action(f, "actEdit")->trigger();
    openMenu(f);
    QVERIFY(testenv::action(f, "mnLoadField")->isEnabled());
    m_ui->fileNames = {in};
    testenv::action(f, "mnLoadField")->trigger();
    // The row remembers the file; its bytes are read only while they are sent.
    QVERIFY(f->Model()->PendingFile(1, 1));
    QCOMPARE(cell(f, 1, 1), QStringLiteral("(BLOB)"));
    testenv::action(f, "actPost")->trigger();
    // An empty box list means the post reported no error.
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
    // What is saved is the server's value, as read back after the post.
    m_ui->fileNames = {out};
    // The current cell is still row 2's data, so the menu acts on the posted value.
    openMenu(f);
    testenv::action(f, "mnSaveField")->trigger();
  });
  QCOMPARE(server("select length(data) || ' ' || md5(data) from items where id = 2").toString(),
           QStringLiteral("%1 %2").arg(size).arg(QString::fromLatin1(md5)));
  // Size and digest of the saved file must match the source file exactly.
  QCOMPARE(QFileInfo(out).size(), size);
  QCOMPARE(fileMd5(out), md5);
}

void TestLiveQuery::vanishedFileKeepsTheEdit() {
  const QString in = testenv::tempPath(QStringLiteral("gone.bin"));
  testenv::writePatternFile(in, 5000);
  runLive(QStringLiteral("select id, name, data from items order by id"), [&](TLiveQueryForm* f) {
    // Row 2's name is edited first, so the check can show that neither value reached the server.
    f->DBGrid->setCurrentIndex(f->Model()->index(1, 1));
    typeText(QStringLiteral("new"));
    key(Qt::Key_Return);
    f->DBGrid->setCurrentIndex(f->Model()->index(1, 2));
    m_ui->fileNames = {in};
    openMenu(f);
    testenv::action(f, "mnLoadField")->trigger();
    // The file is removed after it is attached but before the post reads it.
    QVERIFY(QFile::remove(in));
    testenv::action(f, "actPost")->trigger();
    // The error names the missing file in the platform's path form.
    QVERIFY2(m_ui->lastText().contains(QDir::toNativeSeparators(in)), qPrintable(m_ui->lastText()));
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Edit);
    QCOMPARE(cell(f, 1, 1), QStringLiteral("new"));
    QCOMPARE(cell(f, 1, 2), QStringLiteral("(BLOB)"));
    // No declines saving on close, so the failed row is not posted again.
    m_ui->answers = {QMessageBox::No};
  });
  // coalesce turns NULLs into - and -1: name b and still-null data give b-1.
  QCOMPARE(server("select coalesce(name, '-') || coalesce(length(data), -1) from items where id = 2").toString(),
           QStringLiteral("b-1"));
}

void TestLiveQuery::sqliteInsertReadsTheRowBack() {
  const QString file = testenv::tempPath(QStringLiteral("live.db"));
  QVERIFY(testenv::sqliteExec(file, QStringLiteral("create table t(id integer primary key, v text, "
                                                   "d text default 'dflt');")));
  // The same service now points at a SQLite file; the query window keeps using it.
  m_connection->Open(testenv::sqliteConnectionString(file));
  runLive(QStringLiteral("select * from t"), [&](TLiveQueryForm* f) {
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("Нет записей"));
    key(Qt::Key_Insert);
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
    typeText(QStringLiteral("x"));
    key(Qt::Key_Return);
    testenv::action(f, "actPost")->trigger();
    // The key 1 and d's default dflt appear only if the inserted row is read back from the
    // database.
    QCOMPARE(cell(f, 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(f, 0, 2), QStringLiteral("dflt"));
    QCOMPARE(f->lbRecNo->text(), QStringLiteral("1 из 1"));
  });
}

void TestLiveQuery::openErrorIsReported() {
  m_window->SynEdit->setText(QStringLiteral("select * from missing_table"));
  // The window must be active with the editor focused for Ctrl+Alt+E to reach it.
  QApplication::setActiveWindow(m_window);
  m_window->SynEdit->setFocus();
  key(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
  // No live window opens; only the error box is shown.
  QCOMPARE(m_ui->dialogs, 0);
  QCOMPARE(m_ui->boxes.size(), 1);
  QCOMPARE(m_ui->boxes[0].caption, QStringLiteral("Ошибка"));
  QVERIFY2(m_ui->boxes[0].text.startsWith(QStringLiteral("Ошибка выполнения запроса: \r\n")) &&
               m_ui->boxes[0].text.contains(QStringLiteral("missing_table")),
           qPrintable(m_ui->boxes[0].text));
}

void TestLiveQuery::disabledWhileTheWindowRuns() {
  QVERIFY(testenv::action(m_window, "actLiveQuery")->isEnabled());
  // pg_sleep keeps the query running for about half a second, while actLiveQuery stays disabled.
  m_window->SynEdit->setText(QStringLiteral("select pg_sleep(0.5)"));
  testenv::action(m_window, "actSQLExecute")->trigger();
  QVERIFY(!testenv::action(m_window, "actLiveQuery")->isEnabled());
  // The shortcut does nothing while the query runs: no dialog opens.
  key(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
  QCOMPARE(m_ui->dialogs, 0);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsRunning(), 10000);
  QVERIFY(testenv::action(m_window, "actLiveQuery")->isEnabled());
}

void TestLiveQuery::ctrlAltEFromAResultGrid() {
  m_window->SynEdit->setText(QStringLiteral("select id, name from items order by id"));
  testenv::action(m_window, "actSQLExecute")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsRunning(), 10000);
  // The first entry of the result panel is expected to be the grid that holds the rows.
  auto* grid = qobject_cast<QAbstractItemView*>(m_window->Panel->CompList.value(0));
  QVERIFY(grid);
  QApplication::setActiveWindow(m_window);
  grid->setFocus();
  int rows = -1;
  // onDialog receives the live window as a QDialog; it reads the row count, and returning Rejected
  // closes the window.
  m_ui->onDialog = [&](QDialog* d) {
    rows = qobject_cast<TLiveQueryForm*>(d)->Model()->rowCount();
    return int(QDialog::Rejected);
  };
  key(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
  QCOMPARE(rows, 3);
}

void TestLiveQuery::escStopsTheFetch() {
  // Rows that come from the server a few at a time, slowly.
  m_connection->Open(testenv::pgConnectionString(kDatabase) + QStringLiteral(";UseDeclareFetch=1;Fetch=50"));
  QTimer esc;
  connect(&esc, &QTimer::timeout, this, [&] {
    // Polls every 20 ms; it waits until the label no longer reads Получено: 0, so at least one
    // batch has arrived before Esc.
    auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("LiveQueryProgress"));
    if (!progress || !progress->isVisible() || progress->labelText() == QStringLiteral("Получено: 0")) return;
    // Stopped first so Esc is sent only once.
    esc.stop();
    QApplication::setActiveWindow(progress);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : progress, Qt::Key_Escape);
  });
  esc.start(20);
  int rows = -1;
  runLive(QStringLiteral("select g, pg_sleep(0.002) from generate_series(1, 5000) g"),
          [&](TLiveQueryForm* f) { rows = f->Model()->rowCount(); });
  // At least one 50-row fetch arrived and Esc stopped before all 5000; at 2 ms a row the whole set
  // would take about 10 seconds.
  QVERIFY2(rows >= 50 && rows < 5000, qPrintable(QString::number(rows)));
}

void TestLiveQuery::lostConnectionKeepsTheEditAndReconnects() {
  runLive(QStringLiteral("select id, name from items order by id"), [&](TLiveQueryForm* f) {
    // Ends every other session on the database, including the live window's; m_other survives
    // because its own pid is excluded.
    m_other.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1' "
                                   "and pid <> pg_backend_pid()")
                        .arg(kDatabase));
    f->DBGrid->setCurrentIndex(f->Model()->index(0, 1));
    typeText(QStringLiteral("after"));
    key(Qt::Key_Return);
    const qsizetype boxes = m_ui->boxes.size();
    testenv::action(f, "actPost")->trigger();
    // The failed post shows exactly one box, and the edit stays in the grid.
    QCOMPARE(m_ui->boxes.size(), boxes + 1);
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Edit);
    QCOMPARE(cell(f, 0, 1), QStringLiteral("after"));
    // The second post succeeds, so the connection was opened again.
    testenv::action(f, "actPost")->trigger();
    QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
  });
  QCOMPARE(server("select name from items where id = 1").toString(), QStringLiteral("after"));
}

// Opened from the docked window, the live window bears the caption the user sees there:
// the main window's.
void TestLiveQuery::dockedWindowNamesItsLiveWindow() {
  TMainForm f;
  f.Connection.Open(testenv::pgConnectionString(kDatabase));
  f.Connection.OnConnectStateChanged();
  f.show();
  QApplication::setActiveWindow(&f);
  QVERIFY(QTest::qWaitForWindowActive(&f));
  // The title must differ from the bare application name, or the final compare could pass without
  // the caption being passed on.
  QVERIFY(f.windowTitle() != QStringLiteral("Tarvenix"));
  f.EditForm->SynEdit->SetUtf8Text("select id from items");
  f.EditForm->SynEdit->setFocus();
  QString title;
  m_ui->onDialog = [&](QDialog* d) {
    title = d->windowTitle();
    return int(QDialog::Rejected);
  };
  key(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
  // Cleared so the handler no longer writes to title, a local that ends with this function.
  m_ui->onDialog = nullptr;
  QCOMPARE(title, f.windowTitle());
}

TARVENIX_TEST_MAIN(TestLiveQuery)
#include "tst_livequery.moc"
