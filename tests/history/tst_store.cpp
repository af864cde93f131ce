// The history file: what a search finds, the filters, the limit, big runs, and what happens
// to a damaged file, an unwritable folder and two writers at once.
#include <QtTest>

#include "history/recorder.h"
#include "history/store.h"
#include "testenv.h"

using history::Outcome;
using history::Run;
using history::Store;

namespace {

// Builds a run whose single statement carries the run's outcome, with the error text "boom" only
// when that outcome is Error; the default start time is taken afresh at each call.
Run MakeRun(const QString& text, const QString& server = "srv", const QString& database = "db",
            Outcome outcome = Outcome::Done, QDateTime started = QDateTime::currentDateTime()) {
  Run r;
  r.text = text;
  r.server = server;
  r.database = database;
  r.login = "me";
  r.started = started;
  r.elapsedMs = 12;
  r.outcome = outcome;
  // The first field is the statement's row count, as bigRuns reads back through rows.
  r.statements.push_back(history::Statement{3, 12, outcome, outcome == Outcome::Error ? "boom" : ""});
  return r;
}

// Keeps the order find returned, so every comparison below checks order as well as content.
QStringList Texts(const std::vector<Run>& runs) {
  QStringList texts;
  for (const Run& r : runs) texts << r.text;
  return texts;
}

int g_file = 0;
// Each call bumps the counter, giving every test its own folder (h1, h2, …) so no two tests share
// a history file.
QString FreshPath() { return testenv::tempPath(QString("h%1/history.db").arg(++g_file)); }

// Waits for the recorder's writer to store count runs or to give up.
bool WaitRecorded(history::Recorder& recorder, int count, QStringList* failures = nullptr) {
  int stored = 0;
  // The handlers are tied to the recorder as context, and the sum adds each batch's count, so two
  // batches of one run each reach a total of 2.
  QObject::connect(&recorder, &history::Recorder::Recorded, &recorder, [&](qint64, int count) { stored += count; });
  if (failures)
    QObject::connect(&recorder, &history::Recorder::Failed, &recorder, [=](const QString& m) { *failures << m; });
  // A failure also ends the wait with true, so callers passing failures must inspect that list;
  // without it only the count or the 20-second timeout ends the wait.
  return QTest::qWaitFor([&] { return stored >= count || (failures && !failures->isEmpty()); }, 20000);
}

} // namespace

class TestHistoryStore : public QObject {
  Q_OBJECT

private slots:
  void wordsFound_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("found");
    // Listed newest first, the reverse of the order wordsFound adds them, because find returns the
    // latest run first.
    const QStringList all{"select \"Имя\" from NEAR_t", "update orders set x = 1", "select * from customers"};
    QTest::newRow("nothing typed") << "" << all;
    QTest::newRow("start of a word") << "cust" << QStringList{"select * from customers"};
    // Every typed word must appear: "update orders…" has no "select", so it is left out.
    QTest::newRow("every word") << "select from"
                                << QStringList{"select \"Имя\" from NEAR_t", "select * from customers"};
    QTest::newRow("case and Cyrillic") << "имя" << QStringList{"select \"Имя\" from NEAR_t"};
    // A quote or a star on its own, like an empty field, filters nothing and yields all three
    // runs.
    QTest::newRow("a lone quote") << "\"" << all;
    QTest::newRow("an open quote") << "\"upd" << QStringList{"update orders set x = 1"};
    QTest::newRow("a star alone") << "*" << all;
    // Typed text is matched as plain words, never as a search operator, so NEAR with parentheses
    // finds no run while "near" alone matches NEAR_t by its start.
    QTest::newRow("NEAR and parentheses") << "NEAR(orders x)" << QStringList{};
    QTest::newRow("NEAR as a word") << "near" << QStringList{"select \"Имя\" from NEAR_t"};
    QTest::newRow("operators are words") << "orders -x:^ +" << QStringList{"update orders set x = 1"};
    QTest::newRow("no such word") << "delete" << QStringList{};
  }
  void wordsFound() {
    QFETCH(QString, words);
    Store store(FreshPath());
    store.add(MakeRun("select * from customers"), 0);
    store.add(MakeRun("update orders set x = 1"), 0);
    store.add(MakeRun("select \"Имя\" from NEAR_t"), 0);
    history::Filter f;
    f.words = words;
    // A start id of 0 means the newest run; 100 is the most runs returned.
    QTEST(Texts(store.find(f, 0, 100)), "found");
  }

  void filtersAndPages() {
    Store store(FreshPath());
    const QDateTime day(QDate(2026, 3, 1), QTime(12, 0));
    store.add(MakeRun("a", "s1", "d1", Outcome::Done, day), 0);
    store.add(MakeRun("b", "s2", "d1", Outcome::Error, day.addDays(1)), 0);
    store.add(MakeRun("c", "s1", "d2", Outcome::Stopped, day.addDays(2)), 0);
    store.add(MakeRun("d", "s1", "d1", Outcome::Done, day.addDays(3)), 0);
    history::Filter f;
    QCOMPARE(Texts(store.find(f, 0, 10)), (QStringList{"d", "c", "b", "a"}));
    const std::vector<Run> first = store.find(f, 0, 2);
    // Passing the last id of a page continues after it: the first page is d, c, so the next is b,
    // a.
    QCOMPARE(Texts(store.find(f, first.back().id, 10)), (QStringList{"b", "a"}));
    f.server = "s1";
    QCOMPARE(Texts(store.find(f, 0, 10)), (QStringList{"d", "c", "a"}));
    f.database = "d1";
    QCOMPARE(Texts(store.find(f, 0, 10)), (QStringList{"d", "a"}));
    f.from = day.addDays(1);
    QCOMPARE(Texts(store.find(f, 0, 10)), (QStringList{"d"}));
    f = {};
    f.from = day.addDays(1);
    f.to = day.addDays(3);
    // From is inclusive and to exclusive: b at day+1 is kept, d at day+3 is not, leaving c and b.
    QCOMPARE(Texts(store.find(f, 0, 10)), (QStringList{"c", "b"}));
    f = {};
    f.outcome = Outcome::Error;
    QCOMPARE(Texts(store.find(f, 0, 10)), (QStringList{"b"}));
    // Each name appears once, sorted, however many runs use it.
    QCOMPARE(store.servers(), (QStringList{"s1", "s2"}));
    QCOMPARE(store.databases(), (QStringList{"d1", "d2"}));
  }

  void limitRemovesTheOldest() {
    Store store(FreshPath());
    // A limit of 4 on add trims the store to the four newest runs; in the other tests a limit of 0
    // keeps every run.
    for (int i = 1; i <= 10; ++i) store.add(MakeRun(QString("select %1").arg(i)), 4);
    QCOMPARE(store.count(), 4);
    QCOMPARE(Texts(store.find({}, 0, 10)), (QStringList{"select 10", "select 9", "select 8", "select 7"}));
    // The removed runs left the index too.
    history::Filter f;
    f.words = "select";
    QCOMPARE(store.find(f, 0, 10).size(), size_t(4));
  }

  void removeAndClear() {
    Store store(FreshPath());
    for (int i = 1; i <= 3; ++i) store.add(MakeRun(QString("select %1").arg(i)), 0);
    const std::vector<Run> runs = store.find({}, 0, 10);
    // runs[0] is "select 3" and runs[2] is "select 1", since find lists the newest first.
    store.remove({runs[0].id, runs[2].id});
    QCOMPARE(Texts(store.find({}, 0, 10)), QStringList{"select 2"});
    QVERIFY(!store.load(runs[0].id));
    store.clear();
    QCOMPARE(store.count(), 0);
    history::Filter f;
    f.words = "select";
    QVERIFY(store.find(f, 0, 10).empty());
    // Recording goes on after a clear.
    store.add(MakeRun("select 4"), 0);
    QCOMPARE(Texts(store.find(f, 0, 10)), QStringList{"select 4"});
  }

  void bigRuns() {
    Store store(FreshPath());
    // About 3.6 million characters (12 × 300000, plus the final statement), with the search word
    // only at the very end.
    Run r = MakeRun(QString("select 'x';\n").repeated(300000) + "select needle");
    r.statements.clear();
    for (int i = 0; i < 10000; ++i) r.statements.push_back({i, i % 7, Outcome::Done, {}});
    // A negative row count and an error text on the last statement must both survive the round
    // trip.
    r.statements.back() = {-1, 5, Outcome::Error, "ERROR: last"};
    const qint64 id = store.add(r, 0);
    const std::optional<Run> back = store.load(id);
    QVERIFY(back);
    QCOMPARE(back->text, r.text);
    QCOMPARE(back->statements.size(), size_t(10000));
    QCOMPARE(back->statements[1234].rows, 1234);
    QCOMPARE(back->statements.back().error, "ERROR: last");
    QCOMPARE(back->statementCount, 10000);
    history::Filter f;
    f.words = "needle";
    const std::vector<Run> found = store.find(f, 0, 10);
    QCOMPARE(found.size(), size_t(1));
    // find returns only a 200-character preview of the text; load returns the whole of it.
    QCOMPARE(found[0].text.size(), 200); // the list's preview only
  }

  void damagedFileMovedAside() {
    const QString path = FreshPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile garbage(path);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // 8192 bytes that are not a database, so the recorder must set this file aside before it can
    // write.
    garbage.write(QByteArray(8192, 'z'));
    garbage.close();
    QStringList failures;
    {
      history::Recorder recorder(path, 0);
      recorder.record(MakeRun("select 1"));
      recorder.record(MakeRun("select 2"));
      QVERIFY(WaitRecorded(recorder, 2));
      // Lets queued signals reach their handlers before the recorder is destroyed at the closing
      // brace.
      QCoreApplication::processEvents();
    }
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"history.db.damaged-*"});
    QCOMPARE(aside.size(), 1);
    // The file set aside keeps all of its bytes, and the new file at the old path holds both runs.
    QCOMPARE(QFileInfo(QFileInfo(path).absolutePath() + "/" + aside[0]).size(), 8192);
    QCOMPARE(Store(path).count(), 2);
  }

  void unwritableTurnsHistoryOffOnce() {
    // A file where the folder should be: no user, not even root, can write there.
    const QString blocker = testenv::tempPath("blocker");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The parent of this path is a regular file, so no folder can be created there.
    history::Recorder recorder(blocker + "/history.db", 0);
    QStringList failures;
    connect(&recorder, &history::Recorder::Failed, this, [&](const QString& m) { failures << m; });
    for (int i = 0; i < 3; ++i) recorder.record(MakeRun("select 1"));
    QTRY_COMPARE(failures.size(), 1);
    QTest::qWait(200);
    // The extra 200 ms shows that the second and third records raise no further failure.
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0].startsWith("История запросов отключена"), qPrintable(failures[0]));
  }

  void twoWritersAtOnce() {
    const QString path = FreshPath();
    // Two recorders share one file, and their records are interleaved to make the writes contend.
    history::Recorder one(path, 0), two(path, 0);
    int stored = 0;
    QStringList failures;
    for (auto* r : {&one, &two}) {
      connect(r, &history::Recorder::Recorded, this, [&](qint64, int count) { stored += count; });
      connect(r, &history::Recorder::Failed, this, [&](const QString& m) { failures << m; });
    }
    for (int i = 0; i < 200; ++i) {
      one.record(MakeRun(QString("one %1").arg(i)));
      two.record(MakeRun(QString("two %1").arg(i)));
    }
    // The first failure ends the wait early, so the comparison below shows its message instead of
    // a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(stored == 400 || !failures.isEmpty(), 60000);
    QCOMPARE(failures, QStringList{});
    QCOMPARE(Store(path).count(), 400);
  }
};

TARVENIX_TEST_MAIN(TestHistoryStore)
#include "tst_store.moc"
