// What the dialects decide without a server: how scripts are cut and names quoted.
#include <QtTest>

#include "db/dialect.h"
#include "testenv.h"

using db::Dialect;

class TestDialect : public QObject {
  Q_OBJECT

private slots:
  void split_data();
  void split();
  void sqlServerSendsTheWholeBatch();
  void quoteName();
  void namesReachSqlServerAsUnicode();
  void nameParts_data();
  void nameParts();
};

// clang-format off
void TestDialect::split_data() {
  // The DBMS name picks the dialect, and the expected statements are compared one for one.
  QTest::addColumn<QString>("dbms");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QStringList>("statements");

  const QString pg = QStringLiteral("PostgreSQL");
  const QString lite = QStringLiteral("SQLite");

  // Statements come back trimmed, and the last one is kept even without a semicolon.
  QTest::newRow("plain, no trailing semicolon")
      << pg << "select 1;\n  select 2  " << QStringList{"select 1", "select 2"};
  // Empty pieces between semicolons and blank pieces are dropped.
  QTest::newRow("empty statements and blanks")
      << pg << " ; ;select 1;;\n;  " << QStringList{"select 1"};
  // A piece made only of comments is dropped, but a comment in front of a real statement stays
  // with that statement.
  QTest::newRow("comment-only statements are dropped, leading comment kept")
      << pg << "-- head\nselect 1; /* tail */ ;\n-- only\n" << QStringList{"-- head\nselect 1"};
  QTest::newRow("quotes with doubled quotes")
      << pg << "select 'a;''b;' as \"x;\"\"y\"; select 2"
      << QStringList{"select 'a;''b;' as \"x;\"\"y\"", "select 2"};
  // Semicolons inside comments do not cut. The line comment's line break stays with the first
  // statement.
  QTest::newRow("semicolons in comments")
      << pg << "select 1 -- a; b\n; select /* c; */ 2" << QStringList{"select 1 -- a; b\n", "select /* c; */ 2"};
  // A driver may add to a statement: what follows a line comment needs the comment ended.
  QTest::newRow("a closing line comment keeps its line break")
      << pg << "select 1 -- w1" << QStringList{"select 1 -- w1\n"};
  // The first statement already ends its comment with a line break, so nothing is added to it. The
  // second has its trailing blanks trimmed and then gets "\n" to close "--b".
  QTest::newRow("a line comment before the end adds nothing")
      << lite << "select 1 -- a\n  + 2 ;select 3 --b  \n" << QStringList{"select 1 -- a\n  + 2", "select 3 --b\n"};
  QTest::newRow("nested comments on PostgreSQL")
      << pg << "select /* a /* b; */ c; */ 1; select 2" << QStringList{"select /* a /* b; */ c; */ 1", "select 2"};
  QTest::newRow("comments do not nest on SQLite")
      << lite << "select /* a /* b */ 1; select 2" << QStringList{"select /* a /* b */ 1", "select 2"};
  // Both $$ and $body$ open dollar quotes, and inside $body$ the text "$$;" is plain text. The
  // parameter $1 is not a quote.
  QTest::newRow("dollar quotes with and without tags")
      << pg
      << "do $$ begin raise notice 'a;'; end $$; create function f() returns text as $body$ select '$$;' $body$ "
         "language sql; prepare p(int) as select $1; execute p(1);"
      << QStringList{"do $$ begin raise notice 'a;'; end $$",
                     "create function f() returns text as $body$ select '$$;' $body$ language sql",
                     "prepare p(int) as select $1", "execute p(1)"};
  // A "$" that follows letters belongs to the name and opens no dollar quote.
  QTest::newRow("dollar inside a name is no quote")
      << pg << "select a$b$ from t; select 2" << QStringList{"select a$b$ from t", "select 2"};
  // In E'...' a backslash escapes the quote that follows. In a plain string the backslash is
  // ordinary, so 'c:\' closes at its quote.
  QTest::newRow("escape strings")
      << pg << "select E'it\\'s; here', e'\\\\'; select 'c:\\'; select 3"
      << QStringList{"select E'it\\'s; here', e'\\\\'", "select 'c:\\'", "select 3"};
  // The body of "begin atomic" runs to its own "end", so the "end" of a case expression inside it
  // must not close the body early.
  QTest::newRow("begin atomic body")
      << pg
      << "create or replace function f(a int) returns int language sql begin atomic select case when a > 0 then 1 "
         "end; select a; end; select f(1)"
      << QStringList{"create or replace function f(a int) returns int language sql begin atomic select case when a "
                     "> 0 then 1 end; select a; end",
                     "select f(1)"};
  // "begin" without "atomic" is an ordinary statement, not the start of a body.
  QTest::newRow("transaction begin is a statement of its own")
      << pg << "begin; select 1; end;" << QStringList{"begin", "select 1", "end"};
  // Semicolons inside parentheses do not cut.
  QTest::newRow("parentheses hold semicolons")
      << pg << "create rule r as on insert to t do also (insert into a values (1); insert into b values (2)); select 1"
      << QStringList{"create rule r as on insert to t do also (insert into a values (1); insert into b values (2))",
                     "select 1"};
  // A SQLite trigger body runs from BEGIN to END. The case...end inside it must not end the body.
  QTest::newRow("trigger body")
      << lite
      << "create table t(a); CREATE TEMP TRIGGER tr AFTER INSERT ON t WHEN new.a > 0 BEGIN\n"
         "  insert into log values (case when new.a > 1 then 'big' else 'small' end);\n  delete from t;\nEND;\n"
         "insert into t values (1)"
      << QStringList{"create table t(a)",
                     "CREATE TEMP TRIGGER tr AFTER INSERT ON t WHEN new.a > 0 BEGIN\n"
                     "  insert into log values (case when new.a > 1 then 'big' else 'small' end);\n  delete from t;\nEND",
                     "insert into t values (1)"};
  // SQLite also quotes names with [..] and with backticks, where a doubled backtick stands for
  // one.
  QTest::newRow("SQLite quoted names")
      << lite << "select [a;b], `c;``d` from t; select 2" << QStringList{"select [a;b], `c;``d` from t", "select 2"};
  // An unclosed quote swallows the rest of the script into one statement.
  QTest::newRow("unterminated quote runs to the end")
      << lite << "select 1; select 'abc; select 2" << QStringList{"select 1", "select 'abc; select 2"};
  QTest::newRow("non-ASCII text")
      << lite << "select 'Привет;'; select \"Ärger\"" << QStringList{"select 'Привет;'", "select \"Ärger\""};
}
// clang-format on

void TestDialect::split() {
  QFETCH(QString, dbms);
  QFETCH(QString, script);
  QFETCH(QStringList, statements);
  // All rows use dialects that split, so splitsBatches must be true before splitting is checked.
  const Dialect& d = db::dialectFor(dbms);
  QVERIFY(d.splitsBatches());
  QCOMPARE(d.splitBatch(script), statements);
}

// The SQL Server dialect returns the batch untouched as one item, trailing semicolon included, and
// a blank batch gives no items at all. A DBMS name that is not recognised also gets the SqlServer
// kind.
void TestDialect::sqlServerSendsTheWholeBatch() {
  const Dialect& d = db::dialectFor(QStringLiteral("Microsoft SQL Server"));
  QCOMPARE(d.kind(), Dialect::Kind::SqlServer);
  QVERIFY(!d.splitsBatches());
  const QString batch = QStringLiteral("print 'a'; select 1\nselect 2;");
  QCOMPARE(d.splitBatch(batch), QStringList{batch});
  QCOMPARE(d.splitBatch(QStringLiteral(" \n ")), QStringList());
  QCOMPARE(db::dialectFor(QStringLiteral("Some other server")).kind(), Dialect::Kind::SqlServer);
}

// SQL Server wraps a name in brackets and doubles only "]". PostgreSQL and SQLite wrap it in
// double quotes and double only the double quote.
void TestDialect::quoteName() {
  QCOMPARE(db::dialectFor(QStringLiteral("Microsoft SQL Server")).quoteName(QStringLiteral("a]b[c\"")),
           QStringLiteral("[a]]b[c\"]"));
  QCOMPARE(db::dialectFor(QStringLiteral("PostgreSQL")).quoteName(QStringLiteral("a\"b]")),
           QStringLiteral("\"a\"\"b]\""));
  QCOMPARE(db::dialectFor(QStringLiteral("SQLite")).quoteName(QStringLiteral("x y")), QStringLiteral("\"x y\""));
  // String literals are the same everywhere: a quote inside is doubled, nothing else changes.
  QCOMPARE(db::quoteString(QStringLiteral("it's '' \\ ;")), QStringLiteral("'it''s '''' \\ ;'"));
}

// A plain literal is converted to the database's code page on SQL Server, so a name in
// another alphabet would not be found; the other servers take the literal as it is.
void TestDialect::namesReachSqlServerAsUnicode() {
  const Dialect& ss = db::dialectFor(QStringLiteral("Microsoft SQL Server"));
  const QString name = QStringLiteral("Сводка's");
  // On SQL Server the literal gets the N prefix, and the single quote inside is doubled.
  QCOMPARE(ss.stringLiteral(name), QStringLiteral("N'Сводка''s'"));
  QVERIFY(ss.reloadObjectQuery(QStringLiteral("Отчёты"), name)
              .endsWith(QStringLiteral(" where schema_name(O.schema_id)=N'Отчёты' and O.name=N'Сводка''s'")));
  // Each part is bracketed with its "]" doubled, so "[old] cleanup" becomes "[[old]] cleanup]".
  QCOMPARE(ss.qualifiedName(QStringLiteral("audit"), QStringLiteral("[old] cleanup")),
           QStringLiteral("[audit].[[old]] cleanup]"));
  // PostgreSQL and SQLite get the same literal without the prefix, both on its own and inside the
  // reload query.
  for (const char* dbms : {"PostgreSQL", "SQLite"}) {
    QCOMPARE(db::dialectFor(QString::fromLatin1(dbms)).stringLiteral(name), QStringLiteral("'Сводка''s'"));
    QVERIFY(db::dialectFor(QString::fromLatin1(dbms))
                .reloadObjectQuery(QStringLiteral("main"), name)
                .contains("'Сводка''s'"));
  }
}

void TestDialect::nameParts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("parts");
  // Unquoted parts are folded to lower case, but other alphabets are left as they are (row below).
  // Quoted parts keep their case and dots, and a doubled quote is read as one. Blanks around parts
  // and dots are trimmed.
  QTest::newRow("bare, folded") << "CalcOrder" << QStringList{"calcorder"};
  QTest::newRow("qualified, blanks around") << "  Public . Rate\n" << QStringList{"public", "rate"};
  QTest::newRow("quoted keeps case, dots, blanks, quotes")
      << "\"My Sch\".\"it's.odd \"\"]\"" << QStringList{"My Sch", "it's.odd \"]"};
  QTest::newRow("other letters are not folded") << "Отчёты.Сводка_1$" << QStringList{"Отчёты", "Сводка_1$"};
  QTest::newRow("three parts") << "db.s.f" << QStringList{"db", "s", "f"};
  // Anything that is not wholly a dotted name gives an empty list, never the parts read so far.
  QTest::newRow("call, not a name") << "f(1)" << QStringList{};
  QTest::newRow("blank inside") << "my sch.f" << QStringList{};
  QTest::newRow("unclosed quote") << "\"abc" << QStringList{};
  QTest::newRow("empty quoted part") << "\"\".f" << QStringList{};
  QTest::newRow("starts with a digit") << "1f" << QStringList{};
  QTest::newRow("trailing dot") << "s." << QStringList{};
  QTest::newRow("empty") << "" << QStringList{};
}

void TestDialect::nameParts() {
  QFETCH(QString, text);
  QFETCH(QStringList, parts);
  // Only the PostgreSQL dialect's name rules are checked here.
  QCOMPARE(db::dialectFor(QStringLiteral("PostgreSQL")).nameParts(text), parts);
}

TARVENIX_TEST_MAIN(TestDialect)
#include "tst_dialect.moc"
