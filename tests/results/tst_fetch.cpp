// Block fetching of the cursor: rows come a rowset at a time into bound buffers when every
// column has a bounded size. Values longer than the size the driver announced, and batches
// mixing bound and unbound results, must come out exactly as the cell-by-cell path gives
// them.
#include <QtTest>

#include "../db/dbtest.h"

namespace {

// cursorTrace, with the rows of bound results taken a rowset at a time.
QStringList rowsetTrace(db::Connection& connection, const QString& batch) {
  QStringList out;
  db::Cursor cursor(connection, batch);
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    if (e == db::Cursor::Event::RowCount) out.append(QStringLiteral("C %1").arg(cursor.rowCount()));
    if (e != db::Cursor::Event::ResultSet) continue;
    QStringList names, rows;
    for (const db::ColumnInfo& c : cursor.columns()) names.append(c.name);
    out.append(QStringLiteral("R ") + names.join(QLatin1Char(',')) + QLatin1Char(':'));
    auto addRow = [&](auto cell) {
      QStringList cells;
      for (int c = 0; c < names.size(); ++c) cells.append(cell(c).toValue().toString());
      rows.append(cells.join(QLatin1Char('|')));
    };
    if (cursor.fetchesRowsets()) {
      for (db::Rowset r; cursor.fetchRowset(r);)
        for (qint64 i = 0; i < r.rows; ++i) addRow([&](int c) { return r.cell(i, c); });
    } else {
      while (cursor.fetch()) addRow([&](int c) { return cursor.cell(c); });
    }
    if (!rows.isEmpty()) out.last() += QLatin1Char(' ') + rows.join(QLatin1String("; "));
  }
  return out;
}

} // namespace

class TestFetch : public QObject {
  Q_OBJECT

  db::Connection m_pg;
  db::Connection m_pgBlocks; // the way query windows fetch: the driver's cursor in blocks
  db::Connection m_sqlite;

private slots:
  void initTestCase() {
    const QString name = testenv::pgFreshDatabase("tvx_results_fetch");
    m_pg.open(pgTestConnection(name));
    m_pgBlocks.open(pgTestConnection(name) + ";UseDeclareFetch=1;Fetch=100");
    m_sqlite.open(sqliteTestConnection(testenv::tempPath("fetch.db")));
  }

  void sameAsCellByCell_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QStringList>("trace");
    const QString long300 = QString("Ж").repeated(300);
    // Unconstrained varchar and numeric are announced as 255 characters and 28 digits.
    QTest::newRow("pg: longer than announced")
        << 0
        << "select g as n, repeat('Ж', 300)::varchar as v, 10::numeric ^ 40 as big "
           "from generate_series(1, 2) g"
        << QStringList{"R n,v,big: 1|" + long300 + "|1" + QString(40, '0') + ".0000000000000000; 2|" + long300 + "|1" +
                       QString(40, '0') + ".0000000000000000"};
    QTest::newRow("pg: bound, unbound, bound")
        << 0
        << "select 1 as a, 'x'::varchar(3) as b; select 'long'::text as t; select null::int as c, 2.5::numeric(4,1) as d"
        << QStringList{"R a,b: 1|x", "R t: long", "R c,d: |2.5"};
    QTest::newRow("pg: more rows than a rowset")
        << 0
        << "select count(*) as c, sum(n) as s from (select g as n from generate_series(1, 2500) g) x; "
           "select g as n from generate_series(1, 2500) g where g % 1000 = 0"
        << QStringList{"R c,s: 2500|3126250", "R n: 1000; 2000"};
    QTest::newRow("sqlite: sizes are not enforced")
        << 1
        << "create table s(v varchar(4), n integer); insert into s values ('" + long300 +
               "', 1), ('ab', 2); "
               "select v, n from s order by n"
        << QStringList{"C 0", "C 2", "R v,n: " + long300 + "|1; ab|2"};
  }
  void sameAsCellByCell() {
    QFETCH(int, server);
    QFETCH(QString, batch);
    for (db::Connection* c : server == 0 ? QList<db::Connection*>{&m_pg, &m_pgBlocks} : QList{&m_sqlite}) {
      QTEST(cursorTrace(*c, batch), "trace");
      if (server == 0) QTEST(rowsetTrace(*c, batch), "trace");
    }
  }

  void cellsAreTheRowsValues() {
    db::Cursor cursor(m_pgBlocks,
                      "select g as n, 'r' || g as t, g * 0.5 as h, date '2024-01-01' + g as d "
                      "from generate_series(1, 250) g");
    QCOMPARE(cursor.next(), db::Cursor::Event::ResultSet);
    int rows = 0;
    while (cursor.fetch()) {
      ++rows;
      for (int c = 0; c < 4; ++c) QCOMPARE(cursor.cell(c).toValue(), cursor.value(c));
    }
    QCOMPARE(rows, 250);
  }
};

TARVENIX_TEST_MAIN(TestFetch)
#include "tst_fetch.moc"
