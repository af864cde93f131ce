// The tables window's name mask on its own: file-name wildcards with letter case ignored,
// and where an unclosed bracket is reported.
#include <QtTest>

#include "tables/tablemask.h"
#include "testenv.h"

// Each mask is compiled with TTableMask::Compile and matched with Matches; here the mask is taken
// whole, so every trailing * is written out.
class TestTableMask : public QObject {
  Q_OBJECT
private slots:
  void matches_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");
    // "a*b*c" failing on "aXbYcZ" shows a mask must cover the whole name; the row of a's has no b,
    // so it must fail despite the many stars.
    const struct {
      const char* mask;
      const char* name;
      bool match;
    } cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"ord*", "Orders", true},
        {"ord*", "ORD_LINES", true},
        {"ord*", "CustomerOrders", false},
        {"*ord*", "CustomerOrders", true},
        {"o?d*", "Orders", true},
        {"o?d*", "od", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},
        {"a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"[a-c]x*", "Bx1", true},
        {"[a-c]x*", "dx", false},
        {"[!x]y", "zy", true},
        {"[!x]y", "xy", false},
        {"[!x]y", "Xy", false},
        {"з*", "Заказы", true},
        {"?box",
         "\xF0\x9F\x93\xA6"
         "box",
         true},
        {"x]*", "x];drop", true},
    };
    // The row title joins mask and name so a failing case is named in the output.
    for (const auto& c : cases)
      QTest::addRow("%s ~ %s", c.mask, c.name) << QString::fromUtf8(c.mask) << QString::fromUtf8(c.name) << c.match;
  }

  void matches() {
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, match);
    const auto compiled = TTableMask::Compile(mask);
    // Every case must compile before its match is checked.
    QVERIFY(compiled);
    QCOMPARE(compiled->Matches(name), match);
  }

  void unclosedBracketIsReportedPastTheEnd() {
    int position = 0;
    QVERIFY(!TTableMask::Compile(QStringLiteral("[ab*"), &position));
    // The four-character mask is reported at 5, one past its end, counted from 1.
    QCOMPARE(position, 5);
    QCOMPARE(TTableMask::ErrorText(QStringLiteral("[ab*"), position),
             QStringLiteral("'[ab*' is an invalid mask at (5)"));
    QVERIFY(!TTableMask::Compile(QStringLiteral("a[!*"), &position));
    QCOMPARE(position, 5);
  }
};

TARVENIX_TEST_MAIN(TestTableMask)
#include "tst_tablemask.moc"
