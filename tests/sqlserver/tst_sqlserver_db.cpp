// The database layer against SQL Server through FreeTDS: batches with their messages in
// order, every fetch mode, cancelling, every column type, and the live query's writes.
#include <QtTest>

#include <thread>

#include "db/dialect.h"
#include "db/editableset.h"
#include "dbtest.h"
#include "testenv.h"

using db::Value;

namespace {

// Like cursorTrace, with the rows taken a rowset at a time wherever the cursor offers it,
// as the query window fetches them.
QStringList rowsetTrace(db::Connection& connection, const QString& batch) {
  // Each event becomes one trace line: "M text" for a message, "C n" for a row count, "R n rows"
  // for a result set (with "R*" when it was fetched by rowsets) and "E text" for an error thrown
  // by next() or by a fetch.
  QStringList out;
  db::Cursor cursor(connection, batch);
  // The guard caps the loop at 1000 events, so a cursor that never reports Done ends the trace
  // instead of hanging the test.
  for (int guard = 0; guard < 1000; ++guard) {
    // A thrown error is appended and the loop carries on, so messages and result sets after a
    // failing statement still reach the trace.
    try {
      const db::Cursor::Event e = cursor.next();
      if (e == db::Cursor::Event::Done) break;
      if (e == db::Cursor::Event::Message) out.append(QStringLiteral("M ") + cursor.message());
      if (e == db::Cursor::Event::RowCount) out.append(QStringLiteral("C %1").arg(cursor.rowCount()));
      if (e != db::Cursor::Event::ResultSet) continue;
      // The row count is not known yet: the line keeps a placeholder, e.g. "R* %2 rows" once "*"
      // has replaced %1, and the count fills it in below.
      out.append(QStringLiteral("R%1 %2 rows").arg(cursor.fetchesRowsets() ? "*" : ""));
      qint64 rows = 0;
      if (cursor.fetchesRowsets()) {
        // Rowsets are summed by their rows field, so 1000 orders give "R* 1000 rows" whatever size
        // each rowset has.
        for (db::Rowset set; cursor.fetchRowset(set);) rows += set.rows;
      } else {
        while (cursor.fetch()) ++rows;
      }
      // arg fills the lowest remaining placeholder, so "R* %2 rows" becomes e.g. "R* 50 rows".
      out.last() = out.last().arg(rows);
    } catch (const db::Error& e) {
      out.append(QStringLiteral("E ") + e.message());
    }
  }
  return out;
}

} // namespace

// m_conn does the work under test, and m_other is a second session that checks what the server
// holds and, in liveQueryWrites, changes a row behind m_conn's back.
class TestSqlServerDb : public QObject {
  Q_OBJECT

  db::Connection m_conn;
  db::Connection m_other;

private slots:
  // init runs before every test, so both sessions are opened fresh for each case and closed in
  // cleanup.
  void init() {
    TARVENIX_REQUIRE_SQLSERVER();
    m_conn.open(testenv::sqlServerConnectionString());
    m_other.open(testenv::sqlServerConnectionString());
    // The expected traces and the quoting of names below hold only for the SQL Server dialect, so
    // the dialect must be recognised as such.
    QCOMPARE(m_conn.dialect().kind(), db::Dialect::Kind::SqlServer);
  }
  void cleanup() {
    m_conn.close();
    m_other.close();
    // After a failed case the tail of the server's log is printed next to the failure.
    if (QTest::currentTestFailed()) qWarning().noquote() << "stand-in log:\n" << testenv::sqlServerLogTail();
  }

  void connectionQuery() {
    // The first row of the dialect's connection query must have three columns, the middle one
    // being the fixture database "shop" and the other two non-empty.
    const QList<Value> row = m_conn.query(m_conn.dialect().connectionQuery()).value(0);
    QCOMPARE(row.size(), 3);
    QCOMPARE(row[1].toString(), "shop");
    QVERIFY(!row[0].toString().isEmpty());
    QVERIFY(!row[2].toString().isEmpty());
  }

  void batches_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("trace");
    // The product titles are read from the server by productTitle, so the expected trace follows
    // whatever the fixture holds; cells are joined by "|" and rows by "; ".
    QTest::newRow("print between result sets")
        << "print 'начало'\nselect id, title from products where id <= 2 order by id\nprint 'между'\nselect 1 as one"
        << QStringList{"M начало", "R id,title: 1|" + productTitle(1) + "; 2|" + productTitle(2), "M между",
                       "R one: 1"};
    // Severities 0 and 10 arrive as messages, not errors, both with and without NOWAIT.
    QTest::newRow("raiserror below 11 is a message, with and without nowait")
        << "raiserror('первое', 0, 1) with nowait\nselect 2 as b\nraiserror('второе', 10, 1)"
        << QStringList{"M первое", "R b: 2", "M второе"};
    // Severity 16 is an error: the cursor reports it as "E", and the select after it still runs.
    QTest::newRow("error mid-batch, the batch goes on")
        << "select 1 as a\nraiserror('сбой', 16, 1)\nselect 3 as c" << QStringList{"R a: 1", "E сбой", "R c: 3"};
    QTest::newRow("missing table") << "select * from no_such_table"
                                   << QStringList{"E Invalid object name 'no_such_table'."};
    // SET NOCOUNT OFF makes the server report the update's count, which is 0 because "where 1 = 0"
    // matches no row.
    QTest::newRow("counts of a write") << "set nocount off\nupdate event_log set kind = kind where 1 = 0\nselect 5 as f"
                                       << QStringList{"C 0", "R f: 5"};
  }
  void batches() {
    QFETCH(QString, sql);
    QTEST(cursorTrace(m_conn, sql), "trace");
  }

  // The query window takes rows a rowset at a time: no message between or after result sets
  // may be lost on the way, whatever the size of the result.
  void messagesSurviveRowsetFetching() {
    // 50 and 1000 are the fixture's row counts for products and orders, and each message must sit
    // between the result sets exactly where the batch printed it.
    const QStringList trace =
        rowsetTrace(m_conn,
                    "print 'начало'\nselect id, title, price from products order by id\nprint 'между'\n"
                    "select id, qty from orders order by id\nprint 'после'\nselect 1 as one\nprint 'конец'");
    QCOMPARE(trace,
             (QStringList{"M начало", "R* 50 rows", "M между", "R* 1000 rows", "M после", "R* 1 rows", "M конец"}));
  }

  // The server sends what is waiting in its buffer before a WAITFOR only when told to
  // (NOWAIT); a cancel during the wait ends the batch and leaves the session usable.
  void waitforStopsOnCancel() {
    // cursorTrace blocks on m_conn in the 30-second WAITFOR, so the cancel has to come from
    // another thread, here after 500 ms.
    std::thread canceller([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      m_conn.cancel();
    });
    QElapsedTimer t;
    t.start();
    const QStringList trace =
        cursorTrace(m_conn, "raiserror('ждём', 0, 1) with nowait\nwaitfor delay '00:00:30'\nselect 2 as b");
    canceller.join();
    // Under 10 seconds shows that the wait was cut short rather than run to its end.
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    // Only the NOWAIT message and one error appear: the select after the WAITFOR never runs.
    QCOMPARE(trace.size(), 2);
    QCOMPARE(trace[0], "M ждём");
    QVERIFY2(trace[1].startsWith("E "), qPrintable(trace.join('\n')));
    // The same session must answer a new query after the cancel.
    QCOMPARE(m_conn.query("select 7").value(0).value(0).toInt(), 7);
  }

  void typeSamples() {
    const ReadRows r = readAll(m_conn, "select * from type_samples order by id");
    QCOMPARE(r.rows.size(), 3);
    QStringList names;
    for (const db::ColumnInfo& c : r.columns) names << c.name;
    // Cells are found by column name, so the test does not depend on the column order of select *.
    auto cell = [&](int row, const char* column) { return r.rows[row].value(names.indexOf(column)); };
    QCOMPARE(cell(0, "bi").toInt(), Q_INT64_C(9000000000));
    // Row 2 holds the extremes: the minimum bigint and the minimum int.
    QCOMPARE(cell(2, "bi").toInt(), std::numeric_limits<qint64>::min());
    QCOMPARE(cell(2, "i").toInt(), -2147483648LL);
    QCOMPARE(cell(0, "nv").toString(), "Привет, мир");
    QCOMPARE(cell(0, "nvmax").toString(), QString("Длинный текст ").repeated(10));
    QCOMPARE(cell(0, "dec").toString(), "-12345.6789");
    // decimal and numeric come back as exact text, 38 digits here, which no double could hold.
    QCOMPARE(cell(0, "num").toString(), "1234567890123456789012345678.0123456789");
    QCOMPARE(cell(0, "vb").toBytes(), QByteArray::fromHex("0001feff"));
    // vbmax holds 40 runs of 256 bytes, 10240 bytes in all.
    QCOMPARE(cell(0, "vbmax").toBytes().size(), 256 * 40);
    QCOMPARE(cell(0, "g").toUuid(), QUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    QCOMPARE(cell(0, "si").toInt(), -32768);
    QCOMPARE(cell(0, "ti").toInt(), 255);
    QCOMPARE(cell(0, "m").toString(), "922337203685477.5807");
    // Row 1 is null in every column but id.
    for (const QString& n : names)
      if (n != "id") QVERIFY2(cell(1, qPrintable(n)).isNull(), qPrintable(n));
    // Row 2's empty text and empty binary must stay empty rather than turn into nulls.
    QCOMPARE(cell(2, "nv").toString(), "");
    QCOMPARE(cell(2, "vb").toBytes(), QByteArray());
  }

  void liveQueryFindsTableAndKey_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("key");
    QTest::addColumn<QList<bool>>("writable");
    QTest::addColumn<QString>("reason"); // a part of it; empty: editable
    // identity, computed and rowversion columns are never written
    QTest::newRow("identity, computed, rowversion")
        << "select id, title, qty, price, total, rv from items order by id"
        << "items" << QList<int>{0} << QList<bool>{false, true, true, true, false, false} << "";
    QTest::newRow("composite key, an expression")
        << "select line_no, order_id, qty * 2 as twice, note from order_lines"
        << "order_lines" << QList<int>{1, 0} << QList<bool>{true, true, false, true} << "";
    QTest::newRow("odd names") << "select * from [Счёт O'Brien ]]2]"
                               << "Счёт O'Brien ]2" << QList<int>{0} << QList<bool>{true, true, true, true} << "";
    QTest::newRow("no key") << "select * from event_log"
                            << "" << QList<int>{} << QList<bool>{} << "нет первичного";
    QTest::newRow("key not selected") << "select qty from order_lines"
                                      << "" << QList<int>{} << QList<bool>{} << "не выбран";
    QTest::newRow("join") << "select o.id, c.name from orders o join customers c on c.id = o.customer_id"
                          << "" << QList<int>{} << QList<bool>{} << "нескольких источников";
  }
  void liveQueryFindsTableAndKey() {
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    const ReadRows read = readAll(m_conn, sql);
    // findEditableTable works from the statement and the columns it returned, with the connection
    // at hand for anything else it reads.
    const db::EditableTable t = db::findEditableTable(m_conn, sql, read.columns);
    if (!reason.isEmpty()) {
      QVERIFY2(t.readOnlyReason.contains(reason), qPrintable(t.readOnlyReason));
      return;
    }
    // On success the table must be named in schema dbo with the expected key and writable flags.
    QVERIFY2(t.editable(), qPrintable(t.readOnlyReason));
    QTEST(t.name, "table");
    QCOMPARE(t.schema, "dbo");
    QTEST(t.key, "key");
    QTEST(t.writable, "writable");
  }

  void liveQueryWrites() {
    const QString sql = "select id, title, qty, price, total, rv from items order by id";
    const ReadRows read = readAll(m_conn, sql);
    const db::EditableTable t = db::findEditableTable(m_conn, sql, read.columns);
    QVERIFY2(t.editable(), qPrintable(t.readOnlyReason));

    // An insert names neither the identity nor the computed nor the rowversion column, and
    // reads all three back.
    const QList<Value> inserted = db::postInsert(
        m_conn, t, {Value(), Value::text("Шайба 'x' ]"), Value::integer(4), Value::text("2.50"), Value(), Value()},
        {false, true, true, true, false, false});
    // The id comes from the identity and must lie above 3.
    QVERIFY(inserted[0].toInt() > 3);
    QCOMPARE(inserted[1].toString(), "Шайба 'x' ]");
    QVERIFY(!inserted[4].isNull());
    // total is computed by the server from qty and price: 4 × 2.50 = 10.0 here, and 6 × 2.50 =
    // 15.0 after the update below.
    QCOMPARE(inserted[4].toDouble(), 10.0);
    QVERIFY(!inserted[5].isNull());
    const QString where = QString(" where id = %1").arg(inserted[0].toInt());
    // Reading through m_other shows the inserted row from another session, not only from m_conn.
    QCOMPARE(m_other.query("select title, qty from items" + where).value(0),
             (QList<Value>{Value::text("Шайба 'x' ]"), Value::integer(4)}));

    // An update writes the changed column and reads the row back.
    QList<Value> edited = inserted;
    edited[2] = Value::integer(6);
    // postUpdate gets the row as read and as edited; it returns the row read back, so the computed
    // total is fresh.
    const QList<Value> updated = db::postUpdate(m_conn, t, inserted, edited);
    QCOMPARE(updated[2].toInt(), 6);
    QCOMPARE(updated[4].toDouble(), 15.0);
    QCOMPARE(m_other.query("select qty from items" + where).value(0).value(0).toInt(), 6);

    // A row another session changed is neither updated nor deleted.
    m_other.execute("update items set title = N'чужое' " + where);
    edited = updated;
    edited[1] = Value::text("моё");
    // Both the update and the delete must throw ConflictError, and the other session's title must
    // survive.
    QVERIFY_THROWS_EXCEPTION(db::ConflictError, db::postUpdate(m_conn, t, updated, edited));
    QVERIFY_THROWS_EXCEPTION(db::ConflictError, db::postDelete(m_conn, t, updated));
    QCOMPARE(m_other.query("select title from items" + where).value(0).value(0).toString(), "чужое");

    // Read again, the row goes.
    const QList<Value> fresh =
        readAll(m_conn, "select id, title, qty, price, total, rv from items" + where).rows.value(0);
    // fresh holds the row as it now stands, so the delete finds it unchanged and goes through.
    db::postDelete(m_conn, t, fresh);
    QVERIFY(m_other.query("select id from items" + where).isEmpty());
  }

private:
  static QString productTitle(int id);
};

// productTitle opens a connection of its own because batches_data calls it outside init, and it
// returns an empty title when no server is configured.
QString TestSqlServerDb::productTitle(int id) {
  db::Connection c;
  if (testenv::sqlServerConnectionString().isEmpty()) return {};
  c.open(testenv::sqlServerConnectionString());
  return c.query(QString("select title from products where id = %1").arg(id)).value(0).value(0).toString();
}

TARVENIX_TEST_MAIN(TestSqlServerDb)
#include "tst_sqlserver_db.moc"
