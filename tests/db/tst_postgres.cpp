// Running batches on the test PostgreSQL through the PostgreSQL Unicode driver.
#include <QElapsedTimer>
#include <QtTest>

#include <thread>

#include "db/dialect.h"
#include "dbtest.h"
#include "testenv.h"

using db::Connection;
using db::Cursor;
using db::Value;

class TestPostgres : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void messagesAndResultsInOrder();
  void errorKeepsEarlierResults_data();
  void errorKeepsEarlierResults();
  void cancelFromAnotherThread_data();
  void cancelFromAnotherThread();
  void statementTimeout();
  void types_data();
  void types();
  void longValuesArriveWhole_data();
  void longValuesArriveWhole();
  void blockFetchRereadsCutCells_data();
  void blockFetchRereadsCutCells();
  void connectionInfo();

private:
  // The one connection every test slot shares, opened once in initTestCase; the tests that make a
  // statement fail, get cancelled or time out each end by running a query on it, so later slots
  // find it usable.
  Connection m_conn;
};

void TestPostgres::initTestCase() {
  // Each run starts from a fresh tvx_db; the extra connection in blockFetchRereadsCutCells opens
  // the same database by name.
  testenv::pgFreshDatabase(QStringLiteral("tvx_db"));
  m_conn.open(pgTestConnection(QStringLiteral("tvx_db")));
  QVERIFY(m_conn.isOpen());
}

// Each trace entry is one event in arrival order: "M" a server message with its severity, "R" a
// result set as its column names and then its values split by "|", "C" an affected-row count, and
// "E" an error.
void TestPostgres::messagesAndResultsInOrder() {
  QCOMPARE(cursorTrace(m_conn, QStringLiteral("do $$ begin raise notice 'a'; end $$; select 1 as x; "
                                              "do $$ begin raise notice 'b'; end $$; select 'y' as s, 2 as n;")),
           (QStringList{"M NOTICE: a", "R x: 1", "M NOTICE: b", "R s,n: y|2"}));
  // The driver joins the notices of one statement into one text; they come apart again.
  QCOMPARE(cursorTrace(m_conn, QStringLiteral("do $$ begin raise notice 'c;d'; raise warning 'e'; "
                                              "raise notice '%', repeat('f', 20000); end $$")),
           (QStringList{"M NOTICE: c;d", "M WARNING: e", "M NOTICE: " + QString(20000, 'f')}));
  // One count per statement: the create reports 0, the insert 2, the update 0 because no row has a
  // > 5, and the delete the 2 rows left.
  QCOMPARE(cursorTrace(m_conn, QStringLiteral("create temp table t(a int); insert into t values (1), (2); "
                                              "update t set a = a + 1 where a > 5; delete from t")),
           (QStringList{"C 0", "C 2", "C 0", "C 2"}));
}

void TestPostgres::errorKeepsEarlierResults_data() {
  QTest::addColumn<QString>("batch");
  QTest::addColumn<QStringList>("trace");
  // The error ends the batch, so "select 3 as c" leaves no entry and the trace closes with the
  // error.
  QTest::newRow("second statement fails, third does not run")
      << "select 1 as a; select 1/0; select 3 as c" << QStringList{"R a: 1", "E ERROR: division by zero"};
  // The driver drops the notices of a statement that fails; those of earlier ones stay.
  QTest::newRow("messages before the error come first")
      << "do $$ begin raise notice 'before'; end $$; do $$ begin raise exception 'boom'; end $$"
      << QStringList{"M NOTICE: before", "E ERROR: boom"};
}

void TestPostgres::errorKeepsEarlierResults() {
  QFETCH(QString, batch);
  QTEST(cursorTrace(m_conn, batch), "trace");
  // Row 0, column 0 of a new query: the failed batch must leave the connection ready for the next
  // statement.
  QCOMPARE(m_conn.query(QStringLiteral("select 5")).value(0).value(0), Value::integer(5));
}

void TestPostgres::cancelFromAnotherThread_data() {
  QTest::addColumn<QString>("batch");
  QTest::addColumn<QStringList>("trace");
  // With no earlier statement, the cancel leaves nothing in the trace.
  QTest::newRow("single statement") << "select pg_sleep(30)" << QStringList{};
  QTest::newRow("inside a script") << "select 1 as a; select pg_sleep(30); select 3 as c" << QStringList{"R a: 1"};
}

void TestPostgres::cancelFromAnotherThread() {
  QFETCH(QString, batch);
  QFETCH(QStringList, trace);
  QElapsedTimer timer;
  timer.start();
  // Cancels from a second thread 300 ms after the start, while the test's thread is blocked inside
  // pg_sleep(30), so cancel() has to work on a connection another thread is using.
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_conn.cancel();
  });
  QStringList seen;
  bool cancelled = false;
  try {
    Cursor cursor(m_conn, batch);
    // Walks the events until Done; only result sets are read, one row each, and they are recorded
    // in the same form as the expected trace.
    for (Cursor::Event e; (e = cursor.next()) != Cursor::Event::Done;) {
      if (e == Cursor::Event::ResultSet && cursor.fetch()) seen.append("R a: " + cursor.value(0).toString());
    }
  } catch (const db::Error& e) {
    // Only an error flagged as a cancellation passes; any other is logged with its SQLSTATE so a
    // failure shows what the server said.
    cancelled = e.isCancelled();
    if (!cancelled) qWarning() << e.message() << e.sqlState();
  }
  // Joined before any check, because a failing QVERIFY returns from the method, and destroying a
  // still joinable std::thread calls std::terminate.
  stopper.join();
  QVERIFY(cancelled);
  // The cancel comes after 300 ms, and up to 1 s more is allowed for the server to stop and the
  // error to arrive; a cancel that did nothing would run the full 30 s.
  QVERIFY2(timer.elapsed() < 1300, qPrintable(QString::number(timer.elapsed())));
  QCOMPARE(seen, trace);
  QCOMPARE(m_conn.query(QStringLiteral("select 1")).value(0).value(0), Value::integer(1));
}

// A statement that outlives its time limit fails with the driver's error, and the next one
// on the connection runs without a limit.
void TestPostgres::statementTimeout() {
  QElapsedTimer timer;
  timer.start();
  QString error;
  try {
    // The second argument is the limit for this one statement: 1 against a sleep of 10 seconds.
    m_conn.query(QStringLiteral("select pg_sleep(10)"), 1);
  } catch (const db::Error& e) {
    error = e.message();
  }
  // Either word is accepted, since the expiry may be reported as a timeout or as a cancelled
  // statement.
  QVERIFY2(error.contains("timeout") || error.contains("cancel"), qPrintable(error));
  QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
  // A 1.2 s sleep outlasts the earlier 1 s limit, so getting 7 back from column 1 shows the limit
  // did not stay on the connection.
  QCOMPARE(m_conn.query(QStringLiteral("select pg_sleep(1.2), 7")).value(0).value(1), Value::integer(7));
}

void TestPostgres::types_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<int>("code");
  QTest::addColumn<Value>("value");
  // 18:00:01.500 UTC is the same instant as the timestamp literal below; it goes through
  // toOleDate, so the row needs no hand-written day fraction.
  const QDateTime stamp(QDate(2024, 2, 29), QTime(18, 0, 1, 500), Qt::UTC);
  QTest::newRow("int") << "42::int" << 3 << Value::integer(42);
  QTest::newRow("smallint") << "-7::smallint" << 2 << Value::integer(-7);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it only comes back exactly on a
  // path that never passes through double.
  QTest::newRow("bigint") << "9007199254740993::bigint" << 20 << Value::integer(9007199254740993);
  QTest::newRow("numeric(18,2)") << "12.34::numeric(18,2)" << 131 << Value::decimal("12.34");
  // 19 significant digits, more than a double keeps, so the value must arrive as decimal text.
  QTest::newRow("numeric beyond double") << "12345678901234567.89::numeric(19,2)" << 131
                                         << Value::decimal("12345678901234567.89");
  QTest::newRow("double") << "0.1::float8" << 5 << Value::real(0.1);
  QTest::newRow("real") << "0.5::real" << 4 << Value::real(0.5);
  QTest::newRow("varchar(20)") << "'abc'::varchar(20)" << 202 << Value::text("abc");
  QTest::newRow("text") << "'Grüße'::text" << 203 << Value::text("Grüße");
  QTest::newRow("timestamp") << "'2024-02-29 18:00:01.5'::timestamp" << 135 << Value::dateTime(db::toOleDate(stamp));
  // A date alone counts whole days from 1899-12-30, so the day before is -1; a time alone is a day
  // fraction on that epoch day, with 06:00 giving 0.25.
  QTest::newRow("date") << "'1899-12-29'::date" << 133 << Value::dateTime(-1);
  QTest::newRow("time") << "'06:00'::time" << 134 << Value::dateTime(0.25);
  QTest::newRow("bytea") << "'\\x00ff10'::bytea" << 205 << Value::bytes(QByteArray("\x00\xff\x10", 3));
  QTest::newRow("boolean") << "true" << 11 << Value::boolean(true);
  QTest::newRow("uuid") << "'0f8fad5b-d9cb-469f-a165-70867728950e'::uuid" << 72
                        << Value::guid(QUuid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
  // A null keeps its column's type code and arrives as the null Value.
  QTest::newRow("null") << "null::int" << 3 << Value();
}

void TestPostgres::types() {
  QFETCH(QString, expression);
  QFETCH(int, code);
  QFETCH(Value, value);
  Cursor cursor(m_conn, "select " + expression + " as v");
  // The exact order: one result set with one column named v, exactly one row, then Done.
  QCOMPARE(cursor.next(), Cursor::Event::ResultSet);
  QCOMPARE(cursor.columns().size(), 1);
  const db::ColumnInfo& column = cursor.columns()[0];
  QCOMPARE(column.name, QStringLiteral("v"));
  QCOMPARE(column.type, code);
  QVERIFY(cursor.fetch());
  QCOMPARE(cursor.value(0), value);
  QVERIFY(!cursor.fetch());
  QCOMPARE(cursor.next(), Cursor::Event::Done);
  // 131 is the Numeric code, as the field type table in tst_values names it; its precision and
  // scale come from the numeric(18,2) and numeric(19,2) casts.
  if (code == 131) {
    QVERIFY(column.precision >= 18);
    QCOMPARE(column.scale, 2);
  }
}

void TestPostgres::longValuesArriveWhole_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("100 KB") << QString(100 * 1024, QLatin1Char('x'));
  QTest::newRow("Cyrillic") << QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю");
  QTest::newRow("10 MB of Cyrillic and more") << QStringLiteral("Ёж😀").repeated(2 * 1024 * 1024 + 1);
}

void TestPostgres::longValuesArriveWhole() {
  // The text travels in both directions: inside the statement and back in the result.
  QFETCH(QString, text);
  m_conn.execute(QStringLiteral("drop table if exists big; create table big(t text, b bytea)"));
  // The text goes into the literal unescaped, and none of the data rows holds a quote; convert_to
  // stores its UTF-8 bytes in the bytea column, so the conversion is checked in both directions.
  m_conn.execute(QStringLiteral("insert into big values ('%1', convert_to('%1', 'UTF8'))").arg(text));
  QList<QList<Value>> rows = m_conn.query(QStringLiteral("select t, b, length(t) from big"));
  QCOMPARE(rows.size(), 1);
  // The lengths are compared first, so a mismatch reports two numbers; the full comparison is a
  // QVERIFY, which does not print megabytes of text.
  QCOMPARE(rows[0][0].toString().size(), text.size());
  QVERIFY(rows[0][0].toString() == text);
  QVERIFY(rows[0][1].toBytes() == text.toUtf8());
  // length(t) counts code points, while QString counts UTF-16 units: each "Ёж😀" is 4 units but 3
  // code points, because the emoji is a surrogate pair.
  QCOMPARE(rows[0][2].toInt(), qint64(text.toUcs4().size()));
}

void TestPostgres::blockFetchRereadsCutCells_data() {
  QTest::addColumn<QString>("options");
  QTest::newRow("driver holds the whole result") << QString();
  // Appended to the connection string of the second connection opened in the test below; the first
  // row leaves the driver to fetch in its own way.
  QTest::newRow("driver fetches in blocks, as a query window's session")
      << QStringLiteral(";UseDeclareFetch=1;Fetch=1000");
}

// A varchar without a length is described with the driver's default size, so the rows come
// a rowset at a time into buffers of that size, and longer values arrive cut. Each must be
// read again whole into its own row, next to short values and nulls of the same rowset,
// and through both ways of fetching.
void TestPostgres::blockFetchRereadsCutCells() {
  QFETCH(QString, options);
  constexpr int kRows = 2500;
  // Null is checked first, so rows 35 and 70 are null even though 5 divides them; row 1 and every
  // other multiple of 5 get the long text, e.g. row 10 repeats "Ёж😀 10;" 110 times; all other rows
  // are short.
  auto expected = [](int n) -> Value {
    if (n % 7 == 0) return Value();
    if (n % 5 == 0 || n == 1) return Value::text(QStringLiteral("Ёж😀 %1;").arg(n).repeated(100 + n % 50));
    return Value::text(QStringLiteral("short %1").arg(n));
  };
  // The SQL builds the same values as expected(), with the same tests in the same order.
  m_conn.execute(QStringLiteral("drop table if exists cut; create table cut(n int, v varchar); "
                                "insert into cut select n, case when n % 7 = 0 then null "
                                "when n % 5 = 0 or n = 1 then repeat('Ёж😀 ' || n || ';', 100 + n % 50) "
                                "else 'short ' || n end from generate_series(1, %1) n")
                     .arg(kRows));
  // A separate connection so that the row's options take effect; m_conn only creates and fills the
  // table.
  Connection conn;
  conn.open(pgTestConnection(QStringLiteral("tvx_db")) + options);
  const QString select = QStringLiteral("select n, v from cut order by n");

  Cursor byRow(conn, select);
  QCOMPARE(byRow.next(), Cursor::Event::ResultSet);
  QVERIFY(byRow.fetchesRowsets());
  // The reported column size is under half of row 1's text, so row 1 and every other long row must
  // arrive cut and be read again.
  QVERIFY(byRow.columns()[1].size < expected(1).toString().size() / 2);
  int rows = 0;
  while (byRow.fetch()) {
    ++rows;
    const int n = int(byRow.value(0).toInt());
    // The rows are ordered by n from 1, so n must equal the running count, which shows no row is
    // skipped or repeated.
    QCOMPARE(n, rows);
    // Both cell() and value() are compared on the same row, so each way of reading must return the
    // whole text.
    QCOMPARE(byRow.cell(1).toValue(), expected(n));
    QCOMPARE(byRow.value(1), expected(n));
  }
  QCOMPARE(rows, kRows);
  QCOMPARE(byRow.next(), Cursor::Event::Done);

  Cursor byRowset(conn, select);
  QCOMPARE(byRowset.next(), Cursor::Event::ResultSet);
  db::Rowset rowset;
  rows = 0;
  // fetchRowset refills the same Rowset until it returns false; every block must hold more than
  // one row, so cut cells between short ones and nulls are covered.
  while (byRowset.fetchRowset(rowset)) {
    QVERIFY(rowset.rows > 1);
    for (qint64 r = 0; r < rowset.rows; ++r) {
      ++rows;
      QCOMPARE(rowset.cell(r, 0).toValue(), Value::integer(rows));
      QCOMPARE(rowset.cell(r, 1).toValue(), expected(rows));
    }
  }
  QCOMPARE(rows, kRows);
}

void TestPostgres::connectionInfo() {
  QCOMPARE(m_conn.dbmsName(), QStringLiteral("PostgreSQL"));
  QCOMPARE(m_conn.dialect().kind(), db::Dialect::Kind::PostgreSQL);
  QList<QList<Value>> info = m_conn.query(m_conn.dialect().connectionQuery());
  QCOMPARE(info.size(), 1);
  QCOMPARE(info[0].size(), 3);
  // The connection query returns one row: the host and port joined by a colon, the database name,
  // and the user name.
  QCOMPARE(info[0][0].toString(), QStringLiteral("%1:%2").arg(testenv::pgHost()).arg(testenv::pgPort()));
  QCOMPARE(info[0][1].toString(), QStringLiteral("tvx_db"));
  QCOMPARE(info[0][2].toString(), QStringLiteral("postgres"));
  // The connection test returns one row holding the integer 0.
  QCOMPARE(m_conn.query(m_conn.dialect().connectionTest()), (QList<QList<Value>>{{Value::integer(0)}}));
}

TARVENIX_TEST_MAIN(TestPostgres)
#include "tst_postgres.moc"
