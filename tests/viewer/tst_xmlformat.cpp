// The XML formatter: the layout it gives, what it refuses, and hostile input that must end in
// a result or a refusal, never a crash or a hang.
#include <QtTest>

#include "testenv.h"
#include "viewer/xmlformat.h"

// Each data function feeds rows to the slot of the same name that follows it, and QtTest runs that
// slot once per row.
class TestXmlFormat : public QObject {
  Q_OBJECT
private slots:
  void layout_data();
  void layout();
  void idempotent_data();
  void idempotent();
  void refused_data();
  void refused();
  void deepNesting();
  void largeDocument();
};

void TestXmlFormat::layout_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  // Expected layout: the declaration sits on its own first line, each child goes on its own line
  // with four spaces per nesting level, an element with no content collapses to self-closing form,
  // and short text stays inline, as in <item>x</item>.
  QTest::newRow("declaration, attribute, text, empty element, comment")
      << R"(<?xml version="1.0"?><root a="1"><item>x</item><item><sub></sub></item><!--c--></root>)"
      << "<?xml version=\"1.0\"?>\n"
         "<root a=\"1\">\n"
         "    <item>x</item>\n"
         "    <item>\n"
         "        <sub/>\n"
         "    </item>\n"
         "    <!--c-->\n"
         "</root>";
  // Text runs are not re-indented. The child element still gets its four-space indent and a line
  // break after it, so "Hello " is followed by five spaces and "!" starts at column zero.
  QTest::newRow("mixed content") << "<p>Hello <b/>!</p>"
                                 << "<p>Hello     <b/>\n!</p>";
  // Here c follows "x" with four spaces, and "y" starts a new line at b's own four-space indent
  // before </b>.
  QTest::newRow("mixed content one level down") << "<a><b>x<c/>y</b></a>"
                                                << "<a>\n    <b>x    <c/>\n    y</b>\n</a>";
  QTest::newRow("no declaration") << "<a><b>t</b></a>"
                                  << "<a>\n    <b>t</b>\n</a>";
  // Single quotes become double quotes, while version, encoding and standalone keep their source
  // order.
  QTest::newRow("declaration values in their order")
      << "<?xml version='1.0' encoding='windows-1251' standalone='no'?><a/>"
      << "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"no\"?>\n<a/>";
  // Standalone appears without encoding, so no encoding entry is added.
  QTest::newRow("standalone without encoding") << "<?xml version=\"1.0\" standalone=\"yes\"?><a/>"
                                               << "<?xml version=\"1.0\" standalone=\"yes\"?>\n<a/>";
  QTest::newRow("comment before the root, instruction after it") << "<!--c--><a/><?pi d?>"
                                                                 << "<!--c-->\n<a/>\n<?pi d?>";
  QTest::newRow("CDATA") << "<a><![CDATA[x<y]]></a>"
                         << "<a>\n    <![CDATA[x<y]]>\n</a>";
  QTest::newRow("processing instruction inside") << "<a><?go now?><?halt?><b/></a>"
                                                 << "<a>\n    <?go now?>\n    <?halt?>\n    <b/>\n</a>";
  QTest::newRow("namespaces, attributes in source order")
      << R"(<r xmlns:p="u" a="1" xmlns="d" p:b="2"><p:x/><x xml:lang="ru"/></r>)"
      << "<r xmlns:p=\"u\" a=\"1\" xmlns=\"d\" p:b=\"2\">\n    <p:x/>\n    <x xml:lang=\"ru\"/>\n</r>";
  // Whitespace-only text between tags, including CR LF and a tab, is discarded, so b collapses to
  // <b/>. The text " x " holds a non-blank character and keeps its spaces.
  QTest::newRow("earlier indentation dropped") << "<a>\n  <b>\r\n </b>\t<c> x </c>\n</a>\n"
                                               << "<a>\n    <b/>\n    <c> x </c>\n</a>";
  QTest::newRow("three levels") << "<a><b><c>1</c><c/></b></a>"
                                << "<a>\n    <b>\n        <c>1</c>\n        <c/>\n    </b>\n</a>";
  // Output always uses double quotes, so the quotes inside y become &quot;. The references for
  // tab, newline and carriage return stay references, because written literally an XML parser
  // would normalise them to other characters.
  QTest::newRow("escapes that read back to the same values")
      << R"(<a x="&quot;&lt;&amp;&#9;&#10;" y='say "hi"'> 1 &lt; 2 &amp;&amp; 3 &gt; 2&#13; </a>)"
      << R"(<a x="&quot;&lt;&amp;&#9;&#10;" y="say &quot;hi&quot;"> 1 &lt; 2 &amp;&amp; 3 &gt; 2&#13; </a>)";
  // Cyrillic and a character outside the Basic Multilingual Plane, a surrogate pair in QString,
  // pass through unescaped.
  QTest::newRow("characters beyond ASCII") << QStringLiteral("<a>привет 😀</a>") << QStringLiteral("<a>привет 😀</a>");
  // A leading byte order mark does not appear in the output.
  QTest::newRow("byte order mark") << QStringLiteral("\uFEFF<a/>") << "<a/>";
}

void TestXmlFormat::layout() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QCOMPARE(FormatXML(input), expected);
}

void TestXmlFormat::idempotent_data() {
  QTest::addColumn<QString>("input");
  QTest::newRow("elements and text") << "<?xml version=\"1.0\"?><a><b><c>1</c><c/></b><d>x y</d></a>";
  QTest::newRow("comments, CDATA, instructions") << "<!--c--><a><!--d--><![CDATA[ q ]]><?p x?><e/></a><?z?>";
  QTest::newRow("namespaces and escapes") << R"(<r xmlns:p="u"><p:x a="&lt;&#10;">&amp;</p:x></r>)";
}

// A second pass over formatted output must return it unchanged, so the indentation written by the
// first pass has to be dropped as whitespace-only text and then rebuilt identically.
void TestXmlFormat::idempotent() {
  QFETCH(QString, input);
  const QString once = FormatXML(input);
  QCOMPARE(FormatXML(once), once);
}

// Every row must end in XmlFormatError. A document type declaration is refused even when it holds
// no entities.
void TestXmlFormat::refused_data() {
  QTest::addColumn<QString>("input");
  QTest::newRow("empty") << "";
  QTest::newRow("blanks") << "  \n ";
  QTest::newRow("plain text") << "Amount: 12";
  QTest::newRow("unclosed") << "<a><b></b>";
  QTest::newRow("crossed") << "<a><b></a></b>";
  QTest::newRow("two roots") << "<a/><b/>";
  QTest::newRow("text after the root") << "<a/>tail";
  QTest::newRow("declaration alone") << "<?xml version=\"1.0\"?>";
  QTest::newRow("duplicate attribute") << "<a x='1' x='2'/>";
  QTest::newRow("undeclared prefix") << "<r><q:x/></r>";
  QTest::newRow("undeclared attribute prefix") << "<r q:y='1'/>";
  QTest::newRow("undeclared entity") << "<a>&nbsp;</a>";
  QTest::newRow("document type declaration") << "<!DOCTYPE a><a/>";
  QTest::newRow("document type declaration with entities")
      << "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>";
  QTest::newRow("external entity") << "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>";
  // Each of ten levels holds ten references to the level below, so lol9 would expand to 10^9
  // copies of "lol", about three billion characters.
  QString lol = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i < 10; ++i)
    lol += QStringLiteral("<!ENTITY lol%1 \"%2\">").arg(i).arg(QStringLiteral("&lol%1;").arg(i - 1).repeated(10));
  QTest::newRow("entity expansion bomb") << lol + "]><lolz>&lol9;</lolz>";
  // Each parameter level repeats the one below eight times: p1 is 80 characters, p2 is 640 and p3
  // is 5120.
  QTest::newRow("parameter entity bomb")
      << "<!DOCTYPE a [<!ENTITY % p0 \"xxxxxxxxxx\"><!ENTITY % p1 \"%p0;%p0;%p0;%p0;%p0;%p0;%p0;%p0;\">"
         "<!ENTITY % p2 \"%p1;%p1;%p1;%p1;%p1;%p1;%p1;%p1;\"><!ENTITY % p3 \"%p2;%p2;%p2;%p2;%p2;%p2;%p2;%p2;\">"
         "<!ENTITY e \"%p3;\">]><a>&e;</a>";
}

// A return, or an exception of any other type, fails the row.
void TestXmlFormat::refused() {
  QFETCH(QString, input);
  QVERIFY_THROWS_EXCEPTION(XmlFormatError, FormatXML(input));
}

// Indentation grows with the square of the depth: 100,000 levels would need gigabytes, and
// are refused; a thousand format.
void TestXmlFormat::deepNesting() {
  // For example, nested(2) gives "<a><a></a></a>".
  auto nested = [](int depth) {
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
  };
  QVERIFY_THROWS_EXCEPTION(XmlFormatError, FormatXML(nested(100000)));

  // The innermost element collapses to "<a/>", which gives 999 opening lines, one self-closing
  // line and 999 closing lines, 1999 in all. Index 999 is the innermost element, at depth 999,
  // indented by 3996 spaces.
  const QStringList lines = FormatXML(nested(1000)).split(u'\n');
  QCOMPARE(lines.size(), 1999);
  QCOMPARE(lines[999], QString(4 * 999, u' ') + "<a/>");
  QCOMPARE(lines[1998], "</a>");
}

void TestXmlFormat::largeDocument() {
  // toHtmlEscaped turns "&" into "&amp;" so that each row is well-formed. Each name holds 100
  // copies of "Иван & Co ".
  const QString row = QStringLiteral("<row id=\"7\"><name>%1</name></row>")
                          .arg(QStringLiteral("Иван & Co ").repeated(100).toHtmlEscaped());
  // This gives enough rows to exceed 50 × 1024 × 1024 UTF-16 units, and the +1 covers the
  // truncating division.
  const int rows = 50 * 1024 * 1024 / int(row.size()) + 1;
  const QString big = "<rows>" + row.repeated(rows) + "</rows>";
  const QString formatted = FormatXML(big);
  QVERIFY(formatted.startsWith("<rows>\n    <row id=\"7\">\n        <name>Иван &amp; Co Иван"));
  // Each row spans three lines (the row opening, the name, the row closing) between "<rows>" and
  // "</rows>", which makes 3·rows + 2 lines and 3·rows + 1 newlines.
  QCOMPARE(formatted.count(u'\n'), 3 * rows + 1);
}

TARVENIX_TEST_MAIN(TestXmlFormat)
#include "tst_xmlformat.moc"
