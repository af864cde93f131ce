#pragma once
// Helpers shared by the database tests.
#include <QStringList>
#include <QtTest>

#include "db/connection.h"
#include "db/connstring.h"
#include "db/cursor.h"
#include "testenv.h"

// Connection strings to the test servers, made the way the program makes them.
inline QString pgTestConnection(const QString& database) {
  return db::buildConnectionString({testenv::PgDriver, false,
                                    QStringLiteral("%1:%2").arg(testenv::pgHost()).arg(testenv::pgPort()), database,
                                    QStringLiteral("postgres"), QString(), false});
}
inline QString sqliteTestConnection(const QString& file) {
  return db::buildConnectionString({testenv::SqliteDriver, false, QString(), file, QString(), QString(), false});
}

// Runs a batch to its end and writes down everything it produced, one entry per event, so a
// test can compare the whole sequence at once:
//   "M text"                    a message
//   "R a,b: 1|x; 2|y"           a result set: column names, then the rows (cells by toString)
//   "C 3"                       rows affected
//   "E text"                    the error next() or fetch() threw (the walk goes on with next())
inline QStringList cursorTrace(db::Connection& connection, const QString& batch) {
  QStringList out;
  db::Cursor cursor(connection, batch);
  for (int guard = 0; guard < 1000; ++guard) {
    try {
      db::Cursor::Event e = cursor.next();
      if (e == db::Cursor::Event::Done) break;
      if (e == db::Cursor::Event::Message) out.append(QStringLiteral("M ") + cursor.message());
      if (e == db::Cursor::Event::RowCount) out.append(QStringLiteral("C %1").arg(cursor.rowCount()));
      if (e != db::Cursor::Event::ResultSet) continue;
      QStringList names, rows;
      for (const db::ColumnInfo& c : cursor.columns()) names.append(c.name);
      out.append(QStringLiteral("R ") + names.join(QLatin1Char(',')) + QLatin1Char(':'));
      while (cursor.fetch()) {
        QStringList cells;
        for (const db::Value& v : cursor.row()) cells.append(v.toString());
        rows.append(cells.join(QLatin1Char('|')));
      }
      if (!rows.isEmpty()) out.last() += QLatin1Char(' ') + rows.join(QLatin1String("; "));
    } catch (const db::Error& e) {
      out.append(QStringLiteral("E ") + e.message());
    }
  }
  return out;
}

// The columns and rows of the first result set of sql.
struct ReadRows {
  QList<db::ColumnInfo> columns;
  QList<QList<db::Value>> rows;
};
inline ReadRows readAll(db::Connection& c, const QString& sql) {
  ReadRows r;
  db::Cursor cursor(c, sql);
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    if (e != db::Cursor::Event::ResultSet || !r.columns.isEmpty()) continue;
    r.columns = cursor.columns();
    while (cursor.fetch()) r.rows.append(cursor.row());
  }
  return r;
}

namespace db {
// Lets QCOMPARE print values that differ.
inline char* toString(const Value& v) {
  return QTest::toString(QStringLiteral("%1(%2)").arg(int(v.kind())).arg(v.toString()));
}
} // namespace db
