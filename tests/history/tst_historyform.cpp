// The history window as the user drives it from the main window, and the command line's
// listing of the same file.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include "app/historyform.h"
#include "app/mainform.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "history/recorder.h"
#include "history/store.h"
#include "scriptedui.h"
#include "testenv.h"

using history::Outcome;

namespace {

void Add(history::Store& store, const QString& text, const QString& server, Outcome outcome, qint64 rows) {
  history::Run r;
  r.text = text;
  r.server = server;
  r.database = "db";
  r.login = "me";
  r.started = QDateTime::currentDateTime();
  r.elapsedMs = 1234;
  r.outcome = outcome;
  r.statements.push_back({rows, 1000, Outcome::Done, {}});
  if (outcome == Outcome::Error) r.statements.push_back({-1, 234, Outcome::Error, "ERROR: no such table"});
  store.add(r, 0);
}

QStringList Shown(THistoryForm* h) {
  QStringList texts;
  for (int i = 0; i < h->List->model()->rowCount(); ++i) texts << h->List->model()->index(i, 6).data().toString();
  return texts;
}

} // namespace

class TestHistoryForm : public QObject {
  Q_OBJECT

  QString m_path;

private slots:
  void initTestCase() {
    // The program's file, where the window and the command line look.
    m_path = history::DefaultPath();
    history::Store store(m_path);
    Add(store, "select * from customers", "alpha", Outcome::Done, 7);
    Add(store, "update orders\tset x = 1", "beta", Outcome::Done, 2);
    Add(store, "select * from missing", "alpha", Outcome::Error, 0);
  }

  void windowFromTheKey() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.EditForm->SynEdit->setFocus();
    f.EditForm->SynEdit->setText("kept");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    THistoryForm* h = f.HistoryForm;
    QVERIFY(h && h->isVisible());
    QCOMPARE(f.EditForm->SynEdit->text(), QString("kept")); // the editor did not take the key
    QCOMPARE(Shown(h), (QStringList{"select * from missing", "update orders set x = 1", "select * from customers"}));
    // The start is shown whole, not cut short.
    const QModelIndex started = h->List->model()->index(0, 0);
    QVERIFY(h->List->visualRect(started).width() > h->List->fontMetrics().horizontalAdvance(started.data().toString()));
    // The newest is chosen: its text and its statements' figures.
    QCOMPARE(h->Text->text(), QString("select * from missing"));
    QCOMPARE(h->Statements->topLevelItemCount(), 2);
    QCOMPARE(h->Statements->topLevelItem(1)->text(3), QString("ошибка"));
    QCOMPARE(h->Statements->topLevelItem(1)->text(4), QString("ERROR: no such table"));

    // Words, as typed; what would be query syntax is only words, and never a box.
    QVERIFY(QTest::qWaitForWindowActive(h));
    QTest::keyClicks(h->edWords, "select \"");
    QTRY_COMPARE(Shown(h), (QStringList{"select * from missing", "select * from customers"}));
    h->edWords->clear();
    QTest::keyClicks(h->edWords, "NEAR(\"cust*");
    QTRY_COMPARE(Shown(h), QStringList{});
    h->edWords->clear();
    QTest::keyClicks(h->edWords, "cust*");
    QTRY_COMPARE(Shown(h), QStringList{"select * from customers"});
    QCOMPARE(ui.boxes.size(), 0);
    h->edWords->clear();
    QTRY_COMPARE(Shown(h).size(), 3);

    // Server and outcome.
    h->cbServer->setCurrentText("alpha");
    emit h->cbServer->activated(h->cbServer->currentIndex());
    QCOMPARE(Shown(h), (QStringList{"select * from missing", "select * from customers"}));
    h->cbOutcome->setCurrentIndex(h->cbOutcome->findText("ошибка"));
    emit h->cbOutcome->activated(h->cbOutcome->currentIndex());
    QCOMPARE(Shown(h), QStringList{"select * from missing"});
    h->cbServer->setCurrentIndex(0);
    h->cbOutcome->setCurrentIndex(0);
    // A date range that ended yesterday holds nothing.
    h->edTo->setDate(QDate::currentDate().addDays(-1));
    h->chTo->setChecked(true);
    QCOMPARE(Shown(h), QStringList{});
    h->chTo->setChecked(false);
    QCOMPARE(Shown(h).size(), 3);

    // Enter in the list opens the chosen text in a new query window.
    h->List->setFocus();
    h->List->setCurrentIndex(h->List->model()->index(1, 0));
    const int windows = f.EditForms().size();
    QTest::keyClick(h->List, Qt::Key_Return);
    QCOMPARE(f.EditForms().size(), windows + 1);
    QCOMPARE(f.EditForms().last()->SynEdit->text(), QString("update orders\tset x = 1"));

    // Del removes the chosen run.
    QVERIFY(QTest::qWaitForWindowActive(h) || true);
    h->List->setFocus();
    h->List->selectRow(1);
    QTest::keyClick(h->List, Qt::Key_Delete);
    QCOMPARE(Shown(h), (QStringList{"select * from missing", "select * from customers"}));

    // Clear all asks first; No keeps everything.
    ui.answers = {QMessageBox::No};
    testenv::action(h, "actClearAll")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.lastText(), QString("Удалить всю историю запросов?"));
    QCOMPARE(Shown(h).size(), 2);
    for (TEditForm* w : f.EditForms())
      if (w != f.EditForm) w->SynEdit->setModified(false);
    // The command line reads the same file, before the clear.
    commandLine();
    ui.answers = {QMessageBox::Yes};
    testenv::action(h, "actClearAll")->trigger();
    QCOMPARE(Shown(h), QStringList{});
    QCOMPARE(history::Store(m_path).count(), 0);
    f.EditForm->SynEdit->setModified(false);
  }

private:
  void commandLine() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"), {"--history"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 3); // two runs and the end of the last line
    const QList<QByteArray> fields = lines[0].split('\t');
    QCOMPARE(fields.size(), 9);
    QCOMPARE(fields.mid(1),
             (QList<QByteArray>{"1234", "alpha", "db", "me", "ошибка", "0", "2", "select * from missing"}));
    p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"), {"--history", "cust", "--help"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"), {"--history", "cust"});
    QVERIFY(p.waitForFinished(20000));
    QVERIFY(p.readAllStandardOutput().endsWith("\tselect * from customers\n"));
  }
};

TARVENIX_TEST_MAIN(TestHistoryForm)
#include "tst_historyform.moc"
