// The held result set and the text of values: no test needs a server.
#include <QtTest>

#include "common/utils.h"
#include "results/heldset.h"
#include "results/valuetext.h"
#include "testenv.h"

using db::CellRef;
using db::Value;

// Registers Value with Qt's meta-type system, so text_data can declare a Value column and text can
// read it back with QFETCH.
Q_DECLARE_METATYPE(db::Value)

class TestHeldSet : public QObject {
  Q_OBJECT

private slots:
  // Writes twenty thousand rows, one column per sample, then reads back the first rows, the rows
  // on each side of 8192 and the last row. Each cell is compared with the same expected function
  // that chose what to write.
  void valuesComeBackAsStored() {
    // Enough rows for several row blocks; large values (beyond an arena block's share) in a
    // few of them.
    const QList<Value> samples{
        Value(),
        Value::integer(-9007199254740993),
        Value::real(0.1),
        Value::decimal("-12345678901234567.89"),
        Value::text(""),
        Value::text(QStringLiteral("Ёж😀")),
        Value::bytes(QByteArray("\x00\xff", 2)),
        Value::dateTime(45351.75),
        Value::boolean(true),
        Value::guid(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}")),
        Value::text(QString(300000, QChar(0x416))),
        Value::bytes(QByteArray(2 << 20, 'b')),
    };
    // A cell is null when row plus column is a multiple of three. The last two columns, the large
    // text and bytes, also stay null unless row % 8192 is 0, 1 or 2. Example: row 8194, column 10
    // gives 8194 % 8192 = 2 and 8204 % 3 = 2, so the cell holds the long text.
    auto expected = [&](int r, int c) {
      const bool large = c >= samples.size() - 2;
      return (r + c) % 3 == 0 || (large && r % 8192 > 2) ? Value() : samples[c];
    };
    THeldSet set;
    for (int c = 0; c < samples.size(); ++c) {
      set.TypeList << 0;
      set.ColList << QString::number(c);
    }
    const int rows = 20000;
    for (int r = 0; r < rows; ++r) {
      set.AppendRow();
      for (int c = 0; c < samples.size(); ++c) {
        const Value v = expected(r, c);
        // Null cells are never written, so the comparison also shows that a cell left unset reads
        // back as a null Value.
        if (!v.isNull()) set.SetLast(c, CellRef::of(v));
      }
    }
    // Only row 8193 is marked, so the loop below also sees that the mark does not spread to 8192
    // or 8194.
    set.SetSelected(8193, true);
    QCOMPARE(set.RowCount(), rows);
    for (int r : {0, 1, 2, 8191, 8192, 8193, 8194, rows - 1}) {
      QCOMPARE(set.Selected(r), r == 8193);
      for (int c = 0; c < samples.size(); ++c)
        QVERIFY2(set.Cell(r, c).toValue() == expected(r, c), qPrintable(QString("row %1 column %2").arg(r).arg(c)));
    }
  }

  // Each row gives the locale, the value, the column's type code and the expected text. The same
  // day number prints as a time, a date or a date-time depending on that type.
  void text_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Value>("value");
    QTest::addColumn<int>("type"); // the column's
    QTest::addColumn<QString>("text");
    const QLocale ru(QLocale::Russian, QLocale::Russia), us(QLocale::English, QLocale::UnitedStates);
    const int stampType = typecode::DBTimeStamp, dateType = typecode::DBDate, timeType = typecode::DBTime;
    const double stamp = db::toOleDate(QDate(2024, 2, 9), QTime(18, 0, 1, 500));
    QTest::newRow("null") << ru << Value() << 3 << "";
    QTest::newRow("integer") << ru << Value::integer(-1234567) << 3 << "-1234567";
    QTest::newRow("real, ru") << ru << Value::real(0.5) << 5 << "0,5";
    QTest::newRow("real, us") << us << Value::real(1234.25) << 5 << "1234.25";
    // Widening the float keeps its rounding error, so the text shows the stored double's digits
    // rather than 0.1.
    QTest::newRow("real of a float column") << us << Value::real(double(0.1f)) << 4 << "0.100000001490116";
    QTest::newRow("decimal, ru") << ru << Value::decimal("-12.30") << 131 << "-12,30";
    QTest::newRow("text") << ru << Value::text("a.b ") << 200 << "a.b ";
    QTest::newRow("date-time, ru") << ru << Value::dateTime(stamp) << stampType << "09.02.2024 18:00:01";
    QTest::newRow("date-time, us") << us << Value::dateTime(stamp) << stampType << "2/9/24 6:00:01 PM";
    // A date-time exactly at midnight prints the date alone, while a time column at midnight still
    // prints its clock time.
    QTest::newRow("midnight") << ru << Value::dateTime(db::toOleDate(QDate(2024, 2, 9), 0.0)) << stampType
                              << "09.02.2024";
    // A time is held on the calendar's first day, which is no date of its own; a date-time
    // on that day is a date all the same.
    QTest::newRow("time of day") << ru << Value::dateTime(0.25) << timeType << "06:00:00";
    QTest::newRow("time at midnight") << ru << Value::dateTime(0) << timeType << "00:00:00";
    QTest::newRow("time at midnight, us") << us << Value::dateTime(0) << timeType << "12:00:00 AM";
    QTest::newRow("date-time on the first day") << ru << Value::dateTime(0.25) << stampType << "30.12.1899 06:00:00";
    QTest::newRow("first day at midnight") << ru << Value::dateTime(0) << stampType << "30.12.1899";
    QTest::newRow("date of the first day") << ru << Value::dateTime(0) << dateType << "30.12.1899";
    // Day number -1.25 counts one day back but adds the quarter day forward, so it is six in the
    // morning of the day before day zero.
    QTest::newRow("before 1900") << ru << Value::dateTime(-1.25) << stampType << "29.12.1899 06:00:00";
    QTest::newRow("long before 1900") << ru << Value::dateTime(db::toOleDate(QDate(1700, 3, 1), QTime(23, 59, 59)))
                                      << stampType << "01.03.1700 23:59:59";
    QTest::newRow("true") << ru << Value::boolean(true) << 11 << "True";
    QTest::newRow("false") << ru << Value::boolean(false) << 11 << "False";
    QTest::newRow("bytes") << ru << Value::bytes(QByteArray("\x00\xff\x10", 3)) << 204 << "0x00FF10";
    QTest::newRow("guid") << ru << Value::guid(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}")) << 72
                          << "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
  }
  // Length is checked against the size of Text for every data row, so each formatting case also
  // tests the measure.
  void text() {
    QFETCH(QLocale, locale);
    QFETCH(Value, value);
    QFETCH(int, type);
    const TValueText format(locale);
    QTEST(format.Text(CellRef::of(value), type), "text");
    // The worker measures every value without making its text; both must agree.
    QCOMPARE(format.Length(CellRef::of(value), type), format.Text(CellRef::of(value), type).size());
  }

  // In the US format 9:59:59 AM is one character shorter than 10:00:00 AM, so the first two values
  // catch a length kept from the previous hour. The others change the day, go back to an earlier
  // hour, and reach midnight and day zero.
  void lengthsFollowASequence() {
    // The measure remembers the last day and hour; a run of dates must not fool it.
    const TValueText format(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate day(2024, 9, 30);
    const QList<double> dates{db::toOleDate(day, QTime(9, 59, 59)),
                              db::toOleDate(day, QTime(10, 0, 0)),
                              db::toOleDate(day, QTime(0, 0, 0)),
                              db::toOleDate(day.addDays(1), QTime(10, 0, 0)),
                              db::toOleDate(day.addDays(1), QTime(9, 0, 0)),
                              0.25,
                              db::toOleDate(day, QTime(22, 5, 1))};
    for (double d : dates) {
      const CellRef cell = CellRef::of(Value::dateTime(d));
      // Each value is measured both as a time stamp and as a time, whose texts differ in length.
      for (int type : {typecode::DBTimeStamp, typecode::DBTime})
        QCOMPARE(format.Length(cell, type), format.Text(cell, type).size());
    }
  }
};

TARVENIX_TEST_MAIN(TestHeldSet)
#include "tst_heldset.moc"
