// The order a header click gives, on held sets made by hand: the values a driver never
// delivers in one column (texts that are no numbers, bytes among numbers), the tolerance of
// number comparison, stability, and sets large enough for the sort's merging to matter.
#include <QtTest>

#include <random>

#include "common/utils.h"
#include "results/gridorder.h"
#include "results/resultmodel.h"
#include "testenv.h"

namespace {

using Kind = db::Value::Kind;

struct Cell {
  Kind kind = Kind::Null;
  double number = 0;
  QString text;
};

Cell null() { return {}; }
Cell integer(qint64 v) { return {Kind::Integer, double(v), {}}; }
Cell real(double v) { return {Kind::Real, v, {}}; }
Cell text(const QString& t) { return {Kind::Text, 0, t}; }
Cell decimal(const QString& t) { return {Kind::Decimal, 0, t}; }
Cell bytes(const QByteArray& b) { return {Kind::Bytes, 0, QString::fromLatin1(b)}; }
Cell date(double ole) { return {Kind::DateTime, ole, {}}; }

// One column of the given type; the second column numbers the rows.
std::unique_ptr<THeldSet> makeSet(int type, const QList<Cell>& cells) {
  auto set = std::make_unique<THeldSet>();
  set->TypeList = {type, typecode::Integer};
  set->ColList = {"v", "row"};
  for (qsizetype i = 0; i < cells.size(); ++i) {
    set->AppendRow();
    const Cell& c = cells[i];
    const QByteArray raw = c.text.toLatin1();
    db::CellRef ref;
    ref.kind = c.kind;
    switch (c.kind) {
    case Kind::Integer: ref.integer = qint64(c.number); break;
    case Kind::Real:
    case Kind::DateTime: ref.real = c.number; break;
    case Kind::Text:
    case Kind::Decimal: ref.text = c.text; break;
    case Kind::Bytes: ref.bytes = raw; break;
    default: break;
    }
    set->SetLast(0, ref);
    db::CellRef n;
    n.kind = Kind::Integer;
    n.integer = i;
    set->SetLast(1, n);
  }
  return set;
}

QList<int> order(TResultModel& model) {
  QList<int> rows;
  for (int r = 0; r < model.rowCount(); ++r) rows << int(model.HeldRow(r));
  return rows;
}

} // namespace

Q_DECLARE_METATYPE(Cell)

class TestGridOrder : public QObject {
  Q_OBJECT

private slots:
  void order_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<Cell>>("cells");
    QTest::addColumn<QList<int>>("ascending"); // held rows in order
    QTest::addColumn<QList<int>>("descending");
    QTest::newRow("numbers within the tolerance are equal and keep their order")
        << int(typecode::Double)
        << QList<Cell>{real(1.0 + 1e-13), real(1.0), real(0.5), real(1e20 * (1 + 1e-13)), real(1e20)}
        << QList<int>{2, 0, 1, 3, 4} << QList<int>{3, 4, 0, 1, 2};
    QTest::newRow("exact numbers as texts, and integers")
        << int(typecode::Numeric) << QList<Cell>{decimal("10.5"), integer(-3), null(), decimal("2"), decimal("-3.0")}
        << QList<int>{2, 1, 4, 3, 0} << QList<int>{0, 3, 1, 4, 2};
    // A text that is no number and bytes are equal to everything: no order among the rest
    // is promised, but nulls stay first and nothing fails.
    QTest::newRow("values that fail to convert")
        << int(typecode::Integer) << QList<Cell>{text("abc"), null(), bytes("\x01"), null()} << QList<int>{1, 3, 0, 2}
        << QList<int>{0, 2, 1, 3};
    QTest::newRow("texts without regard to case")
        << int(typecode::VarChar) << QList<Cell>{text("b"), text("A"), text("a"), text("B"), integer(1)}
        << QList<int>{4, 1, 2, 0, 3} << QList<int>{0, 3, 1, 2, 4};
    QTest::newRow("dates; kinds that do not compare are equal")
        << int(typecode::DBTimeStamp) << QList<Cell>{date(45000.5), date(45000.25), text("x"), null()}
        << QList<int>{3, 1, 0, 2} << QList<int>{0, 1, 2, 3};
    // Before the calendar's first day an OLE date counts the days backwards, the hours not.
    QTest::newRow("dates before 1899-12-30 in the clock's order")
        << int(typecode::DBTimeStamp) << QList<Cell>{date(-1.75), date(0.25), date(-1.25), date(-2.5), date(0)}
        << QList<int>{3, 2, 0, 4, 1} << QList<int>{1, 4, 0, 2, 3};
    QTest::newRow("bytes") << int(typecode::VarBinary) << QList<Cell>{bytes("\x02"), bytes("\x01\x05"), bytes("\x01")}
                           << QList<int>{2, 1, 0} << QList<int>{0, 1, 2};
  }
  void order() {
    QFETCH(int, type);
    QFETCH(QList<Cell>, cells);
    QFETCH(QList<int>, ascending);
    QFETCH(QList<int>, descending);
    TResultModel model(makeSet(type, cells), {QString(), QString()});
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(::order(model), ascending);
    // Descending from the order the set came in, as a second click does after a reset.
    TResultModel again(makeSet(type, cells), {QString(), QString()});
    again.sort(0, Qt::DescendingOrder);
    QCOMPARE(::order(again), descending);
  }

  // Many rows with duplicates, nulls and values that fail to convert: every row is still
  // shown once, and among convertible values the order holds and is stable.
  void largeMixedColumn() {
    std::mt19937 random(7);
    QList<Cell> cells;
    for (int i = 0; i < 20000; ++i) {
      const unsigned pick = random() % 20;
      cells << (pick == 0 ? null() : pick == 1 ? text("x") : integer(qint64(random() % 100)));
    }
    TResultModel model(makeSet(typecode::Integer, cells), {QString(), QString()});
    model.sort(0, Qt::AscendingOrder);
    QList<int> rows = ::order(model);
    QCOMPARE(rows.size(), cells.size());
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i) QCOMPARE(sorted[i], i);
    int lastValue = -1, lastRow = -1;
    bool nulls = true;
    for (int row : rows) {
      const Cell& c = cells[row];
      if (c.kind == Kind::Null) {
        QVERIFY(nulls);
        continue;
      }
      nulls = false;
      if (c.kind != Kind::Integer) continue;
      const int value = int(c.number);
      if (value == lastValue) QVERIFY(row > lastRow);
      lastValue = value;
      lastRow = row;
    }
  }

  // The filter keeps the rows whose value equals the focused row's, compared whole (two long
  // texts that begin alike differ; a text "null" is no null), and combines; the reset shows
  // the sorted order again; the held set never changes.
  void filterKeepsTheSet() {
    QList<Cell> cells{text("a"),
                      null(),
                      text("b"),
                      text("a"),
                      text(QString(400, 'z')),
                      text(QString(300, 'z') + "y"),
                      text(QString(400, 'z')),
                      text("null")};
    TResultModel model(makeSet(typecode::VarChar, cells), {QString(), QString()});
    model.sort(0, Qt::DescendingOrder);
    const QList<int> sorted = ::order(model);
    model.FilterByValue(0, 0);
    QCOMPARE(::order(model), (QList<int>{0, 3}));
    QVERIFY(model.Filtered());
    model.FilterByValue(1, 3);
    QCOMPARE(::order(model), QList<int>{3});
    model.ResetFilter();
    QCOMPARE(::order(model), sorted);
    QVERIFY(!model.Filtered());
    model.FilterByValue(0, 4);
    QCOMPARE(::order(model), (QList<int>{4, 6}));
    model.ResetFilter();
    model.FilterByValue(0, 1);
    QCOMPARE(::order(model), QList<int>{1});
    for (qsizetype r = 0; r < cells.size(); ++r) QCOMPARE(model.FullText(r, 1), QString::number(r));
  }

  // Values held in other forms are equal when their texts are.
  void filterOtherKinds() {
    QList<Cell> cells{real(0.5), integer(2), real(2), text("2"), null(), date(45000.5), date(45000.5), date(45000.25)};
    TResultModel model(makeSet(typecode::Variant, cells), {QString(), QString()});
    model.FilterByValue(0, 1);
    QCOMPARE(::order(model), (QList<int>{1, 2, 3}));
    model.ResetFilter();
    model.FilterByValue(0, 5);
    QCOMPARE(::order(model), (QList<int>{5, 6}));
  }

  // A set large enough for the filter to share its blocks between two threads: the rows kept
  // are exactly the equal ones, in the sorted order, and a second filter narrows them.
  void filterLargeSet() {
    QList<Cell> cells;
    for (int i = 0; i < 200000; ++i) cells << (i % 7 == 0 ? null() : text(QString::number(i % 5)));
    TResultModel model(makeSet(typecode::VarChar, cells), {QString(), QString()});
    model.sort(1, Qt::DescendingOrder);
    model.FilterByValue(0, 3); // "3"
    QList<int> expected;
    for (int i = 199999; i >= 0; --i)
      if (i % 7 != 0 && i % 5 == 3) expected << i;
    QCOMPARE(::order(model), expected);
    model.FilterByValue(1, 199998);
    QCOMPARE(::order(model), QList<int>{199998});
  }
};

TARVENIX_TEST_MAIN(TestGridOrder)
#include "tst_gridorder.moc"
