// Writing the rows of a query back: the editable set on the test PostgreSQL and on SQLite
// files, through the real drivers.
#include <QCryptographicHash>
#include <QtTest>

#include "db/dialect.h"
#include "db/editableset.h"
#include "dbtest.h"
#include "testenv.h"

using db::Value;

namespace {

// The table of the writing tests: every name needs quoting, and one column is computed.
const QString kTable = QStringLiteral("\"Таб \"\"x\"\" [y]\"");
// Ordering by the key makes rows[0] the row with key 1 and rows[1] the row with key 2, which the
// tests index directly.
const QString kSelect = QStringLiteral("select * from %1 order by \"Код\"").arg(kTable);

} // namespace

class TestEditableSet : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  // These functions run once on each backend, through the rows that backends adds.
  void writesRows_data() { backends(); }
  void writesRows();
  void refusesARowChangedMeanwhile_data() { backends(); }
  void refusesARowChangedMeanwhile();
  void serverErrorsWriteNothing_data() { backends(); }
  void serverErrorsWriteNothing();
  void writesFilesInPieces_data();
  void writesFilesInPieces();
  void readOnlySets_data();
  void readOnlySets();
  void readOnlyByText_data();
  void readOnlyByText();

private:
  void backends();
  // Opens m_conn (and m_other, a second session) on a fresh database of the backend.
  void open(bool postgres);
  QList<Value> serverRow(int key);

  // m_conn does the writing. m_other is a separate session that shows what was committed and makes
  // the changes that compete with it.
  db::Connection m_conn;
  db::Connection m_other;
  // Counts SQLite files, so each open(false) gets a new file: e1.db, e2.db and so on.
  int m_file = 0;
};

void TestEditableSet::backends() {
  QTest::addColumn<bool>("postgres");
  QTest::newRow("PostgreSQL") << true;
  QTest::newRow("SQLite") << false;
}

void TestEditableSet::init() {
  // Only a row tagged exactly "SQLite" opens SQLite here. Rows tagged "SQLite: ..." get
  // PostgreSQL, and their test functions call open(false) themselves.
  if (QTest::currentDataTag() && QLatin1String(QTest::currentDataTag()) == QLatin1String("SQLite")) open(false);
  else
    open(true);
}

void TestEditableSet::cleanup() {
  m_conn.close();
  m_other.close();
}

void TestEditableSet::open(bool postgres) {
  // Shared by both backends. Both tables number their keys themselves, so kTable gets keys 1 and
  // 2, and files gets one row, id 1, whose v is null.
  const QString common = QStringLiteral(
                             "create table nokey(a int, b text);"
                             "create table pair(id int primary key, v text);"
                             "insert into pair values (1, 'a'), (2, 'b');"
                             "insert into files(v) values (null);"
                             "insert into %1 (\"Имя 'a'\", n) values ('one', 1), ('two', 2);")
                             .arg(kTable);
  QString cs;
  if (postgres) {
    // The database is recreated for each test, so nothing carries over from one test to the next.
    testenv::pgFreshDatabase(QStringLiteral("tvx_edit"));
    // g is computed as key * 2, so the row with key 3 holds 6.
    QVERIFY(testenv::pgExec(QStringLiteral("create table %1(\"Код\" serial primary key, \"Имя 'a'\" text unique, "
                                           "n int, g int generated always as (\"Код\" * 2) stored);"
                                           "create table files(id serial primary key, v bytea);")
                                    .arg(kTable) +
                                common,
                            QStringLiteral("tvx_edit")));
    cs = pgTestConnection(QStringLiteral("tvx_edit"));
  } else {
    const QString file = testenv::tempPath(QStringLiteral("e%1.db").arg(++m_file));
    QVERIFY(testenv::sqliteExec(file, QStringLiteral("create table %1(\"Код\" integer primary key, \"Имя 'a'\" text "
                                                     "unique, n int, g int generated always as (\"Код\" * 2));"
                                                     "create table files(id integer primary key, v blob);")
                                              .arg(kTable) +
                                          common));
    cs = sqliteTestConnection(file);
  }
  // Both sessions use the same string and so see the same database.
  m_conn.open(cs);
  m_other.open(cs);
}

QList<Value> TestEditableSet::serverRow(int key) {
  // Gives an empty list when no row has that key, since value(0) on an empty result gives a
  // default.
  return m_other.query(QStringLiteral("select * from %1 where \"Код\" = %2").arg(kTable).arg(key)).value(0);
}

void TestEditableSet::writesRows() {
  const ReadRows read = readAll(m_conn, kSelect);
  const db::EditableTable t = db::findEditableTable(m_conn, kSelect, read.columns);
  QVERIFY2(t.editable(), qPrintable(t.readOnlyReason));
  // Column 0 is the key, and the computed column g (index 3) is the only one that cannot be
  // written.
  QCOMPARE(t.key, QList<int>{0});
  QCOMPARE(t.writable, (QList<bool>{true, true, true, false}));

  // Quotes and a would-be statement in a value stay a value; a typed text becomes the
  // column's type on the server.
  QList<Value> edited = read.rows[0];
  edited[1] = Value::text(QStringLiteral("O'Brien\"; drop table pair; --"));
  edited[2] = Value::text(QStringLiteral("7"));
  // The row returned is read back from the server after the write, so it must match what the other
  // session sees.
  const QList<Value> updated = db::postUpdate(m_conn, t, read.rows[0], edited);
  QCOMPARE(updated[1], Value::text(QStringLiteral("O'Brien\"; drop table pair; --")));
  QCOMPARE(updated[2].toInt(), 7);
  QCOMPARE(serverRow(1), updated);

  // The key and the computed column are left to the server and read back.
  const QList<Value> inserted = db::postInsert(
      m_conn, t, {Value(), Value::text(QStringLiteral("three")), Value(), Value()}, {false, true, false, false});
  // Only column 1 is sent. The server numbers the key 3 after 1 and 2, and computes g as 3 * 2 =
  // 6.
  QCOMPARE(inserted[0].toInt(), 3);
  QCOMPARE(inserted[1], Value::text(QStringLiteral("three")));
  QVERIFY(inserted[2].isNull());
  QCOMPARE(inserted[3].toInt(), 6);
  QCOMPARE(serverRow(3), inserted);

  db::postDelete(m_conn, t, read.rows[1]);
  QVERIFY(serverRow(2).isEmpty());
  // pair still has both of its rows, so the text posted earlier was stored as a value and never
  // run.
  QCOMPARE(m_other.query(QStringLiteral("select count(*) from pair")).value(0).value(0).toInt(), 2);
}

void TestEditableSet::refusesARowChangedMeanwhile() {
  const ReadRows read = readAll(m_conn, kSelect);
  const db::EditableTable t = db::findEditableTable(m_conn, kSelect, read.columns);
  // The other session changes n after the read, so the read row no longer matches the server.
  m_other.execute(QStringLiteral("update %1 set n = 100 where \"Код\" = 1").arg(kTable));

  QList<Value> edited = read.rows[0];
  edited[2] = Value::integer(5);
  QVERIFY_THROWS_EXCEPTION(db::ConflictError, db::postUpdate(m_conn, t, read.rows[0], edited));
  QCOMPARE(serverRow(1).value(2).toInt(), 100);

  // A column nobody else touched may still be written; the other change stays.
  edited = read.rows[0];
  edited[1] = Value::text(QStringLiteral("mine"));
  // The returned row shows the other session's 100 in n, because it is read back from the server.
  QCOMPARE(db::postUpdate(m_conn, t, read.rows[0], edited).value(2).toInt(), 100);

  m_other.execute(QStringLiteral("delete from %1 where \"Код\" = 2").arg(kTable));
  edited = read.rows[1];
  edited[1] = Value::text(QStringLiteral("gone"));
  // A row deleted by the other session is a conflict too, for both update and delete, rather than
  // a write that silently touches nothing.
  QVERIFY_THROWS_EXCEPTION(db::ConflictError, db::postUpdate(m_conn, t, read.rows[1], edited));
  QVERIFY_THROWS_EXCEPTION(db::ConflictError, db::postDelete(m_conn, t, read.rows[1]));
  QVERIFY(serverRow(2).isEmpty());
}

void TestEditableSet::serverErrorsWriteNothing() {
  QFETCH(bool, postgres);
  const ReadRows read = readAll(m_conn, kSelect);
  const db::EditableTable t = db::findEditableTable(m_conn, kSelect, read.columns);
  const QList<bool> all{true, true, true, false};
  try {
    // Key 1 already exists. The error must be a plain db::Error carrying the server's wording,
    // which differs between the backends.
    db::postInsert(m_conn, t, {Value::integer(1), Value::text("x"), Value(), Value()}, all);
    QFAIL("a second row with key 1 was accepted");
  } catch (const db::ConflictError&) {
    QFAIL("a key violation reported as a conflict");
  } catch (const db::Error& e) {
    QVERIFY2(e.message().contains(postgres ? "duplicate key" : "UNIQUE constraint failed"), qPrintable(e.message()));
  }
  // Only PostgreSQL rejects "abc" for an int column. The change to column 1 in the same update
  // must not land either, so row 1 still equals the row as read.
  if (postgres) {
    QList<Value> edited = read.rows[0];
    edited[1] = Value::text(QStringLiteral("changed"));
    edited[2] = Value::text(QStringLiteral("abc"));
    QVERIFY_THROWS_EXCEPTION(db::Error, db::postUpdate(m_conn, t, read.rows[0], edited));
    QCOMPARE(serverRow(1), read.rows[0]);
  }
  // The failed insert left no row behind.
  QCOMPARE(m_other.query(QStringLiteral("select count(*) from %1").arg(kTable)).value(0).value(0).toInt(), 2);
}

void TestEditableSet::writesFilesInPieces_data() {
  QTest::addColumn<bool>("postgres");
  QTest::addColumn<qint64>("size");
  // Sizes that end a piece early, fill pieces exactly, and send none.
  QTest::newRow("PostgreSQL") << true << qint64(3 * 1048576 + 12345);
  QTest::newRow("SQLite") << false << qint64(2 * 1048576);
  QTest::newRow("SQLite: empty") << false << qint64(0);
}

void TestEditableSet::writesFilesInPieces() {
  QFETCH(bool, postgres);
  QFETCH(qint64, size);
  if (!postgres) open(false);
  const QString sql = QStringLiteral("select id, v from files");
  const ReadRows read = readAll(m_conn, sql);
  const db::EditableTable t = db::findEditableTable(m_conn, sql, read.columns);
  QVERIFY2(t.editable(), qPrintable(t.readOnlyReason));
  const QString path = testenv::tempPath(QStringLiteral("piece.bin"));
  // writePatternFile returns the hex MD5 of what it wrote. onServer formats "size md5" of the
  // stored bytes, so one compare checks both length and content.
  const QByteArray md5 = testenv::writePatternFile(path, size);
  auto onServer = [&](int id) {
    const QList<Value> row = m_other.query(QStringLiteral("select v from files where id = %1").arg(id)).value(0);
    const QByteArray bytes = row.value(0).toBytes();
    return QStringLiteral("%1 %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
  };
  const QString expected = QStringLiteral("%1 %2").arg(size).arg(QString::fromLatin1(md5));

  // The value in the edited row is left aside: the file is what is written.
  const QList<Value> updated = db::postUpdate(m_conn, t, read.rows[0], read.rows[0], {{1, {path, size}}});
  // The last argument maps column 1 to the file and its size. The file is written whole into row
  // id 1, which started out null.
  QCOMPARE(onServer(1), expected);
  QCOMPARE(updated[1].toBytes().size(), size);
  const QList<Value> inserted = db::postInsert(m_conn, t, {Value(), Value()}, {false, false}, {{1, {path, size}}});
  QCOMPARE(onServer(inserted[0].toInt()), expected);

  // A file that changed or vanished since it was chosen writes nothing.
  QFile(path).resize(size + 1);
  QList<Value> edited = updated;
  edited[0] = Value::integer(9); // a change that must not go through without the file
  QVERIFY_THROWS_EXCEPTION(db::Error, db::postUpdate(m_conn, t, updated, updated, {{1, {path, size}}}));
  // Once the file is gone, the error names the path.
  QFile::remove(path);
  try {
    db::postUpdate(m_conn, t, updated, edited, {{1, {path, size}}});
    QFAIL("a vanished file was posted");
  } catch (const db::Error& e) {
    QVERIFY2(e.message().contains(path), qPrintable(e.message()));
  }
  QVERIFY_THROWS_EXCEPTION(db::Error,
                           db::postInsert(m_conn, t, {Value(), Value()}, {false, false}, {{1, {path, size}}}));
  // Two rows and the same highest id show that the failed inserts added nothing. The check on row
  // 1 below shows that neither the change of key to 9 nor a partial file went through.
  QCOMPARE(m_other.query(QStringLiteral("select count(*), max(id) from files")).value(0),
           (QList<Value>{Value::integer(2), Value::integer(inserted[0].toInt())}));
  QCOMPARE(onServer(1), expected);
}

void TestEditableSet::readOnlySets_data() {
  QTest::addColumn<bool>("postgres");
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("reason"); // a part of it; empty: editable
  // Each case runs on both backends under a tag prefix. init opens PostgreSQL for all of them, so
  // SQLite rows reopen in readOnlySets.
  for (bool pg : {true, false}) {
    const char* tag = pg ? "PostgreSQL: " : "SQLite: ";
    auto row = [&](const char* name, const QString& sql, const QString& reason) {
      QTest::addRow("%s%s", tag, name) << pg << sql << reason;
    };
    row("one table", "select id, v from pair", "");
    row("expression column", "select id, v || 'x' as w from pair", "");
    row("no key", "select * from nokey", "нет первичного");
    row("key not selected", "select v from pair", "не выбран");
    row("join", "select p.id, p.v, n.a from pair p join nokey n on n.a = p.id", "нескольких источников");
    row("self join", "select p.id, q.v from pair p, pair q where q.id = p.id", "нескольких источников");
    row("aggregate", "select count(*) from pair", "не являются строками");
  }
}

void TestEditableSet::readOnlySets() {
  QFETCH(bool, postgres);
  QFETCH(QString, sql);
  QFETCH(QString, reason);
  if (!postgres) open(false);
  const ReadRows read = readAll(m_conn, sql);
  const db::EditableTable t = db::findEditableTable(m_conn, sql, read.columns);
  if (reason.isEmpty()) {
    QVERIFY2(t.editable(), qPrintable(t.readOnlyReason));
    // When editable, column 1 is writable unless it is the "||" expression.
    QCOMPARE(t.writable.value(1), !sql.contains("||"));
  } else {
    QVERIFY2(t.readOnlyReason.contains(reason), qPrintable(t.readOnlyReason));
  }
}

// Judged from the text alone. A join keyword, a comma between tables, union and distinct make a
// query read-only. Such words inside strings, comments or dollar quotes do not count, and neither
// do commas in a select list, a call or an order by.
void TestEditableSet::readOnlyByText_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("readOnly");
  QTest::newRow("plain") << "select a, f(b, c) from t where x in (select y from u group by y)" << false;
  QTest::newRow("words in strings and comments")
      << "select 'join, union' as \"group\" from t -- join\n/* , distinct */ where a = $$ join $$" << false;
  QTest::newRow("order by list") << "select a, b from t order by a, b" << false;
  QTest::newRow("join") << "select * from t inner JOIN u on u.id = t.id" << true;
  QTest::newRow("comma join") << "select * from t, u" << true;
  QTest::newRow("union") << "select a from t union select a from u" << true;
  QTest::newRow("distinct") << "select distinct a from t" << true;
}

void TestEditableSet::readOnlyByText() {
  QFETCH(QString, sql);
  // An empty reason means the text alone does not make the query read-only.
  QTEST(!db::readOnlyByText(sql).isEmpty(), "readOnly");
}

TARVENIX_TEST_MAIN(TestEditableSet)
#include "tst_editableset.moc"
