// Cell values, OLE dates and the names and classes of type codes.
#include <QtTest>

#include "common/utils.h"
#include "db/cellreader.h"
#include "db/value.h"
#include "testenv.h"

using db::Value;

class TestValues : public QObject {
  Q_OBJECT

private slots:
  void oleDates_data();
  void oleDates();
  void oleDateRoundsToTheMillisecond();
  void dateTimeText_data();
  void dateTimeText();
  void kindsAndText();
  void fieldTypes_data();
  void fieldTypes();
  void trimmedRight_data();
  void trimmedRight();
};

void TestValues::oleDates_data() {
  QTest::addColumn<QDateTime>("dateTime");
  QTest::addColumn<double>("ole");
  // Every date in these rows is built in UTC, as fromOleDate's result is compared against it.
  auto dt = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
  };
  QTest::newRow("epoch") << dt(1899, 12, 30) << 0.0;
  // Day 2, not 1: 1899-12-30 is day 0, so 1899-12-31 is 1 and 1900-01-01 is 2.
  QTest::newRow("1900-01-01") << dt(1900, 1, 1) << 2.0;
  // 18:00 is three quarters of a day, hence the .75.
  QTest::newRow("leap day evening") << dt(2024, 2, 29, 18) << 45351.75;
  // -1.25 goes back one day to 1899-12-29 and adds 0.25 for 06:00, rather than a quarter day
  // further back.
  QTest::newRow("before the epoch the time still counts forwards") << dt(1899, 12, 29, 6) << -1.25;
  QTest::newRow("far past") << dt(1753, 1, 1, 12) << -53688.5;
  // 86399.999 of the 86400 seconds in a day: the latest instant that both directions must carry.
  QTest::newRow("last millisecond of a day") << dt(9999, 12, 31, 23, 59, 59, 999) << (2958465.0 + 86399.999 / 86400);
}

void TestValues::oleDates() {
  QFETCH(QDateTime, dateTime);
  QFETCH(double, ole);
  QCOMPARE(db::toOleDate(dateTime), ole);
  // Both directions are checked, so each row must round-trip exactly.
  QCOMPARE(db::fromOleDate(ole), dateTime);
}

void TestValues::oleDateRoundsToTheMillisecond() {
  // A fraction a hair below midnight belongs to the next day, not to 23:59:59.999+.
  QCOMPARE(db::fromOleDate(45351.0 - 1e-10), QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
  // 1.5 s past 18:00: the shown text keeps whole seconds and drops the half second instead of
  // rounding up to 18:00:02.
  QCOMPARE(db::formatOleDate(45351.75 + 1.5 / 86400), QStringLiteral("29.02.2024 18:00:01"));
}

void TestValues::dateTimeText_data() {
  // How drivers write times and times with offsets; the wall clock written is kept.
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("shown");
  // Fractions finer than milliseconds and an offset are both accepted; the offset moves nothing,
  // so 18:00:01 is shown.
  QTest::newRow("offset") << "2024-02-29 18:00:01.1234567 +02:00" << true << "29.02.2024 18:00:01";
  QTest::newRow("no fraction") << "1999-12-31 23:59:59" << true << "31.12.1999 23:59:59";
  QTest::newRow("ISO T") << "2024-02-29T06:30:00" << true << "29.02.2024 06:30:00";
  // A time alone lands on the epoch day, 30.12.1899.
  QTest::newRow("time only") << "06:00:00.5" << true << "30.12.1899 06:00:00";
  QTest::newRow("date only") << "2000-01-02" << true << "02.01.2000 00:00:00";
  QTest::newRow("not a date") << "yesterday" << false << "";
  // 2023 is not a leap year, so a well-formed string still fails.
  QTest::newRow("impossible date") << "2023-02-29 00:00:00" << false << "";
}

void TestValues::dateTimeText() {
  QFETCH(QString, text);
  double ole = 0;
  QTEST(db::parseDateTimeText(text, ole), "ok");
  // ole starts at 0 and failing rows leave it there, so their empty "shown" is never compared.
  if (ole != 0) QTEST(db::formatOleDate(ole), "shown");
}

void TestValues::kindsAndText() {
  QCOMPARE(Value().kind(), Value::Kind::Null);
  QVERIFY(Value().toString().isEmpty());
  QCOMPARE(Value::integer(-7).toString(), QStringLiteral("-7"));
  QCOMPARE(Value::real(0.1).toString(), QStringLiteral("0.1"));
  QCOMPARE(Value::decimal(QStringLiteral("12.340")).kind(), Value::Kind::Decimal);
  QCOMPARE(Value::decimal(QStringLiteral("12.340")).toString(), QStringLiteral("12.340"));
  // Equality also compares kinds, so a decimal and a text with the same digits differ, as do a
  // date and a real holding the same number.
  QVERIFY(Value::decimal(QStringLiteral("1")) != Value::text(QStringLiteral("1")));
  // Bytes are shown as 0x followed by upper-case hex.
  QCOMPARE(Value::bytes(QByteArray("\x01\xab", 2)).toString(), QStringLiteral("0x01AB"));
  QCOMPARE(Value::dateTime(45351.75).toString(), QStringLiteral("29.02.2024 18:00:00"));
  QVERIFY(Value::dateTime(1.0) != Value::real(1.0));
  QCOMPARE(Value::boolean(true).toInt(), 1);
  const QUuid id(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
  QCOMPARE(Value::guid(id).toUuid(), id);
  // Fixed-size kinds stay inside the value.
  QVERIFY(sizeof(Value) <= 40);
}

void TestValues::fieldTypes_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("number");
  QTest::addColumn<bool>("text");
  QTest::addColumn<bool>("decimal");
  // Each code gets its name and its flags: "number" for what IsNumberType accepts, "text" for
  // IsTextType and "decimal" for IsDecimalType.
  QTest::newRow("empty") << 0 << "Empty" << false << false << false;
  QTest::newRow("smallint") << 2 << "SmallInt" << true << false << false;
  QTest::newRow("currency") << 6 << "Currency" << true << false << false;
  QTest::newRow("bstr") << 8 << "BSTR" << false << true << false;
  QTest::newRow("boolean") << 11 << "Boolean" << false << false << false;
  QTest::newRow("unsigned bigint") << 21 << "UnsignedBigInt" << true << false << false;
  QTest::newRow("guid") << 72 << "GUID" << false << false << false;
  // Only Numeric (131) counts as decimal in this table; Decimal (14) is a number but not a decimal
  // type, and VarNumeric (139) is neither.
  QTest::newRow("numeric") << 131 << "Numeric" << true << false << true;
  QTest::newRow("decimal") << 14 << "Decimal" << true << false << false;
  QTest::newRow("timestamp") << 135 << "DBTimeStamp" << false << false << false;
  QTest::newRow("varnumeric") << 139 << "VarNumeric" << false << false << false;
  QTest::newRow("long wide text") << 203 << "LongVarWChar" << false << true << false;
  QTest::newRow("long binary") << 205 << "LongVarBinary" << false << false << false;
  QTest::newRow("array") << 8192 << "Array" << false << false << false;
  // A code inside the range that has no name and a negative code both give "NoDef".
  QTest::newRow("gap") << 13 << "NoDef" << false << false << false;
  QTest::newRow("negative") << -1 << "NoDef" << false << false << false;
}

void TestValues::fieldTypes() {
  QFETCH(int, code);
  QFETCH(QString, name);
  QCOMPARE(FieldTypeName(code), name);
  QTEST(IsNumberType(code), "number");
  QTEST(IsTextType(code), "text");
  QTEST(IsDecimalType(code), "decimal");
}

// clang-format off
void TestValues::trimmedRight_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("trimmed");
  QTest::newRow("empty") << "" << "";
  QTest::newRow("only blanks") << " \t\r\n" << "";
  QTest::newRow("padding of char(n)") << "abc       " << "abc";
  QTest::newRow("leading and inner blanks stay") << "  a \t b\r\n" << "  a \t b";
  // Trailing control characters are stripped just like whitespace, while the no-break space in the
  // next row stays.
  QTest::newRow("control characters go, letters stay") << QString("x\x01\x1f") << "x";
  QTest::newRow("no-break space stays") << QString("x\u00a0") << QString("x\u00a0");
}
// clang-format on

void TestValues::trimmedRight() {
  QFETCH(QString, text);
  // The global trimmedRight, named with :: because the test method has the same name; its result
  // is turned into a QString for the comparison.
  QTEST(::trimmedRight(text).toString(), "trimmed");
}

TARVENIX_TEST_MAIN(TestValues)
#include "tst_values.moc"
