// Running scripts on SQLite files through the SQLite ODBC driver, which takes one statement
// at a time.
#include <QtTest>

#include "db/dialect.h"
#include "dbtest.h"
#include "testenv.h"

using db::Value;

class TestSqlite : public QObject {
  Q_OBJECT

private slots:
  void init();
  void scriptWithTrigger();
  void errorKeepsEarlierResults();
  void types();
  void longTextArrivesWhole_data();
  void longTextArrivesWhole();
  void connectionInfo();
  void closeWhileACursorIsOpen();

private:
  db::Connection m_conn;
  // Counter for the file name; init runs before every slot, so the first test uses t1.db and the
  // next t2.db, and tests read m_file back to find their own file.
  int m_file = 0;
};

void TestSqlite::init() {
  // A new file for every test; the driver creates it.
  m_conn.open(sqliteTestConnection(testenv::tempPath(QStringLiteral("t%1.db").arg(++m_file))));
}

void TestSqlite::scriptWithTrigger() {
  const QString script = QStringLiteral(
      "create table t(a integer);\n"
      "create table log(msg text);\n"
      "create trigger tr after insert on t begin\n"
      "  insert into log values ('got ' || new.a);\n"
      "  insert into log values (case when new.a > 1 then 'big' else 'small' end);\n"
      "end;\n"
      "insert into t values (1), (2);\n"
      "select msg from log order by rowid;\n"
      "select count(*) as n from t");
  // The trigger body holds semicolons of its own, yet the whole create trigger must go to the
  // driver as one statement for this trace to hold.
  QStringList trace = cursorTrace(m_conn, script);
  trace.removeAll(QStringLiteral("C 0")); // what the driver says for the definitions
  // The trigger fires once per inserted row, so the log holds "got 1", "small", "got 2" and "big"
  // in rowid order; the trace joins the rows of a result with "; ".
  QCOMPARE(trace, (QStringList{"C 2", "R msg: got 1; small; got 2; big", "R n: 2"}));
}

void TestSqlite::errorKeepsEarlierResults() {
  // The missing table stops the script, and "select 3 as c" never runs.
  QCOMPARE(cursorTrace(m_conn, QStringLiteral("select 1 as a; select * from missing; select 3 as c")),
           (QStringList{"R a: 1", "E no such table: missing (1)"}));
  QCOMPARE(m_conn.query(QStringLiteral("select 5")).value(0).value(0).toInt(), 5);
}

void TestSqlite::types() {
  m_conn.execute(
      QStringLiteral("create table v(i integer, r real, t text, b blob, d numeric(10,2));"
                     "insert into v values (9007199254740993, 0.5, 'Съешь ещё', x'00ff', 12.5)"));
  db::Cursor cursor(m_conn, QStringLiteral("select * from v"));
  QCOMPARE(cursor.next(), db::Cursor::Event::ResultSet);
  QList<int> codes;
  for (const db::ColumnInfo& c : cursor.columns()) codes.append(c.type);
  // The driver reports blobs as SQL_BINARY and numeric columns as SQL_DOUBLE.
  QCOMPARE(codes, (QList<int>{3, 5, 201, 128, 5}));
  QVERIFY(cursor.fetch());
  QCOMPARE(cursor.row(), (QList<Value>{Value::integer(9007199254740993), Value::real(0.5), Value::text("Съешь ещё"),
                                       Value::bytes(QByteArray("\x00\xff", 2)), Value::real(12.5)}));
}

void TestSqlite::longTextArrivesWhole_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("100 KB") << QString(100 * 1024, QLatin1Char('x'));
  // The driver has no wide functions: the driver manager converts, and chunks of UTF-8
  // bytes must still come out as whole UTF-16 text.
  QTest::newRow("100 KB of Cyrillic and emoji") << QStringLiteral("Ёж😀").repeated(25 * 1024);
}

void TestSqlite::longTextArrivesWhole() {
  QFETCH(QString, text);
  // The text goes into the literal unescaped; no data row holds a quote.
  m_conn.execute(QStringLiteral("create table big(t text); insert into big values ('%1')").arg(text));
  QList<QList<Value>> rows = m_conn.query(QStringLiteral("select t, length(t) from big"));
  QCOMPARE(rows[0][0].toString().size(), text.size());
  QVERIFY(rows[0][0].toString() == text);
  // 25 × 1024 repeats give 102400 UTF-16 units but 76800 code points, which is what length(t)
  // counts.
  QCOMPARE(rows[0][1].toInt(), qint64(text.toUcs4().size()));
}

void TestSqlite::connectionInfo() {
  QCOMPARE(m_conn.dbmsName(), QStringLiteral("SQLite"));
  QCOMPARE(m_conn.dialect().kind(), db::Dialect::Kind::SQLite);
  // localhost and sqlite stand as host and user, and the file name is this slot's file, taken from
  // m_file.
  QCOMPARE(m_conn.query(m_conn.dialect().connectionQuery()),
           (QList<QList<Value>>{
               {Value::text("localhost"), Value::text(QStringLiteral("t%1.db").arg(m_file)), Value::text("sqlite")}}));
}

void TestSqlite::closeWhileACursorIsOpen() {
  {
    db::Cursor cursor(m_conn, QStringLiteral("select 1 union all select 2"));
    QCOMPARE(cursor.next(), db::Cursor::Event::ResultSet);
    QVERIFY(cursor.fetch());
    // The connection closes while the cursor is in the middle of a result: fetch must then throw,
    // and next must return Done.
    m_conn.close();
    QVERIFY(!m_conn.isOpen());
    QVERIFY_THROWS_EXCEPTION(db::Error, cursor.fetch());
    QCOMPARE(cursor.next(), db::Cursor::Event::Done);
  } // the cursor goes after its connection closed
  // Same m_file, so this reopens the file init created for this slot rather than a new one.
  m_conn.open(sqliteTestConnection(testenv::tempPath(QStringLiteral("t%1.db").arg(m_file))));
  QCOMPARE(m_conn.query(QStringLiteral("select 3")).value(0).value(0).toInt(), 3);
}

TARVENIX_TEST_MAIN(TestSqlite)
#include "tst_sqlite.moc"
