/*
 * Decides whether a query's rows can be edited as rows of a single table, and writes edits back to
 * that table. findEditableTable screens the text with readOnlyByText, then asks the driver, or
 * failing that the server, where each result column comes from. It requires one base table whose
 * whole key is selected, and marks which columns may be written. postUpdate, postInsert and
 * postDelete build statements from that EditableTable and match the row as it was read, so a
 * concurrent change raises ConflictError. They read the stored row back through an output or
 * returning clause, or through a follow-up select.
 */
#include "db/editableset.h"

#include <QSet>

#include <algorithm>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/statement.h"

namespace db {

// Thrown when a write touches no row, or when a read-back finds none.
ConflictError::ConflictError()
    : Error(QStringLiteral("Запись изменена или удалена другим пользователем после того, как была прочитана. "
                           "Изменения не записаны; обновите данные, чтобы увидеть запись такой, какая она "
                           "сейчас на сервере.")) {}

namespace {

const QString kSeveralSources = QStringLiteral("Только чтение: запрос читает строки нескольких источников.");
const QString kNotTableRows = QStringLiteral("Только чтение: строки запроса не являются строками одной таблицы.");

// The words of the query at the outermost level, in lower case, with "," and the parentheses
// as words of their own; what is quoted or commented is left out.
QStringList outerWords(const QString& sql) {
  QStringList words;
  // Depth counts open parentheses, so that words inside subqueries and calls are dropped. A stray
  // ')' never takes it below zero.
  int depth = 0;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql[i];
    // Moves i past the next end marker. If there is no marker, i moves to the end of the text, so
    // an unclosed comment or quote swallows the rest.
    auto skipTo = [&](const QString& end, qsizetype from) {
      const qsizetype at = sql.indexOf(end, from);
      i = at < 0 ? n : at + end.size();
    };
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      skipTo(QStringLiteral("\n"), i + 2);
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      skipTo(QStringLiteral("*/"), i + 2);
    } else if (c == u'\'' || c == u'"' || c == u'`') {
      // A doubled quote inside is two quoted parts in a row: the same as one here.
      skipTo(QString(c), i + 1);
      // A quoted name or string at the outer level becomes a placeholder word whose content can
      // never match a keyword.
      if (depth == 0) words.append(QStringLiteral("\"\""));
    } else if (c == u'[') {
      skipTo(QStringLiteral("]"), i + 1);
      if (depth == 0) words.append(QStringLiteral("\"\""));
    } else if (c == u'$') {
      qsizetype end = i + 1;
      while (end < n && (sql[end].isLetterOrNumber() || sql[end] == u'_')) ++end;
      if (end < n && sql[end] == u'$') skipTo(sql.mid(i, end - i + 1), end + 1);
      else
        i = end;
    } else if (c == u'(') {
      ++depth;
      ++i;
    } else if (c == u')') {
      depth = qMax(0, depth - 1);
      ++i;
    } else if (c.isLetter() || c == u'_') {
      qsizetype end = i;
      while (end < n && (sql[end].isLetterOrNumber() || sql[end] == u'_')) ++end;
      // Words are lower-cased so that the keyword sets match in any case. A token starting with a
      // digit is not read as a word; its characters pass one by one through the last branch.
      if (depth == 0) words.append(sql.mid(i, end - i).toLower());
      i = end;
    } else {
      if (depth == 0 && c == u',') words.append(QStringLiteral(","));
      ++i;
    }
  }
  return words;
}

// A table reported without a schema is quoted on its own, not qualified with an empty schema.
QString tableText(const Dialect& d, const EditableTable& t) {
  return t.schema.isEmpty() ? d.quoteName(t.name) : d.qualifiedName(t.schema, t.name);
}

// 1 ms as a fraction of a day: dates travel rounded to the millisecond, and the server may
// keep microseconds.
constexpr double kMillisecond = 1.0 / 86400000.0;

// Adds to where a condition that holds when the column holds v, and its parameters.
void addMatch(const Dialect& d, const QString& column, const Value& v, bool key, QStringList& where,
              QList<Value>& params) {
  // Key columns are compared exactly, except dates. Other columns get tolerant comparisons,
  // because a value as read may differ slightly from the value stored.
  switch (v.kind()) {
  case Value::Kind::Null: where.append(column + QStringLiteral(" is null")); return;
  case Value::Kind::DateTime:
    where.append(QStringLiteral("%1 > ? and %1 < ?").arg(column));
    params << Value::dateTime(v.toOleDate() - kMillisecond) << Value::dateTime(v.toOleDate() + kMillisecond);
    return;
  case Value::Kind::Real:
    // A single-precision column compares with the double it was read as only roughly.
    if (!key && v.toDouble() != 0) {
      // The tolerance is one part in a million. A negative value swaps the bounds, hence min and
      // max: -2.0 gives "between -2.000002 and -1.999998". Zero falls through to exact equality.
      const double a = v.toDouble() * (1 - 1e-6), b = v.toDouble() * (1 + 1e-6);
      where.append(QStringLiteral("%1 between ? and ?").arg(column));
      params << Value::real(std::min(a, b)) << Value::real(std::max(a, b));
      return;
    }
    break;
  case Value::Kind::Text:
    // Non-key text goes through the dialect's comparableText; the SQL Server dialect casts the
    // column to nvarchar(max).
    if (!key) {
      where.append(d.comparableText(column) + QStringLiteral(" = ?"));
      params << v;
      return;
    }
    break;
  default: break;
  }
  where.append(column + QStringLiteral(" = ?"));
  params << v;
}

// The table's columns a post reads back, and where each result column is among them.
struct Returned {
  // Each distinct base column appears once here, in the order it first appears. For example, base
  // columns [id, "", name, id] give quoted [id, name] and at [0, -1, 1, 0].
  QStringList quoted;
  QList<int> at; // per result column, -1 for an expression
};

Returned returnedColumns(const Dialect& d, const EditableTable& t) {
  Returned r;
  QStringList names;
  for (const QString& base : t.baseColumns) {
    if (base.isEmpty()) {
      r.at.append(-1);
      continue;
    }
    qsizetype i = names.indexOf(base);
    if (i < 0) {
      i = names.size();
      names.append(base);
      r.quoted.append(d.quoteName(base));
    }
    r.at.append(int(i));
  }
  return r;
}

// Overwrites each result column that comes from the table with the value read back. Expression
// columns keep the value from values.
QList<Value> merged(const Returned& r, const QList<Value>& row, QList<Value> values) {
  for (int j = 0; j < values.size(); ++j)
    if (r.at[j] >= 0) values[j] = row.value(r.at[j]);
  return values;
}

// Runs text with params, the ones in files (by parameter index) sent from their files; the
// row it gives back, if it gives one.
std::optional<QList<Value>> run(Connection& c, const QString& text, const QList<Value>& params,
                                qint64* affected = nullptr, const FileValues& files = {}) {
  Statement s(c, text);
  for (int i = 0; i < params.size(); ++i) {
    // Parameters are bound by position. An index listed in files is streamed from its file, and
    // params[i] is not bound for it.
    if (auto f = files.constFind(i); f != files.constEnd()) s.bindFile(i, f->path, f->size);
    else
      s.bind(i, params[i]);
  }
  s.execute();
  if (affected) *affected = s.rowCount();
  // Only the first row is returned. A statement with no result columns gives nullopt.
  if (!s.columns().isEmpty() && s.fetch()) return s.row();
  return std::nullopt;
}

QList<Value> readBack(Connection& c, const EditableTable& t, const Returned& r, const QString& where,
                      const QList<Value>& params, const QList<Value>& values) {
  const QString text = QStringLiteral("select %1 from %2 where %3")
                           .arg(r.quoted.join(QStringLiteral(", ")), tableText(c.dialect(), t), where);
  const auto row = run(c, text, params);
  // No row at the given place means the row was changed or deleted in the meantime.
  if (!row) throw ConflictError();
  return merged(r, *row, values);
}

QString keyWhere(const Dialect& d, const EditableTable& t, const QList<Value>& values, QList<Value>& params) {
  QStringList where;
  // Key columns are matched on the given values, and their parameters are appended in t.key order
  // to match the markers.
  for (int k : t.key) addMatch(d, d.quoteName(t.baseColumns[k]), values[k], true, where, params);
  return where.join(QStringLiteral(" and "));
}

// The server's own description of where each result column comes from, for a driver that
// names no base tables; updateable gets whether the server would let each column be written.
// Empty when the dialect has no such description.
QList<ColumnOrigin> originsByServer(Connection& c, const QString& statement, QList<bool>& updateable) {
  const QString query = c.dialect().resultSourcesQuery(statement);
  QList<ColumnOrigin> out;
  // A dialect without a describing query gives an empty list.
  if (query.isEmpty()) return out;
  Cursor cursor(c, query);
  for (Cursor::Event e; (e = cursor.next()) != Cursor::Event::Done;) {
    // Once a result set has produced origins, later result sets are skipped.
    if (e != Cursor::Event::ResultSet || !out.isEmpty()) continue;
    // Looks up a column of the description by name, in any case. A missing column throws, which
    // findEditableTable turns into read-only.
    auto at = [&](const char* name) {
      for (int j = 0; j < cursor.columns().size(); ++j)
        if (cursor.columns()[j].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return j;
      throw Error(QStringLiteral("The server's description of the query has no column %1.").arg(name));
    };
    const int hidden = at("is_hidden"), schema = at("source_schema"), table = at("source_table"),
              column = at("source_column"), writable = at("is_updateable");
    while (cursor.fetch()) {
      // Columns the server adds itself (the key of a table the query does not select whole).
      if (cursor.value(hidden).toBool()) continue;
      ColumnOrigin o{cursor.value(schema).toString(), cursor.value(table).toString(), cursor.value(column).toString()};
      // Without a table, the column is treated as an expression.
      if (o.table.isEmpty()) o.column.clear();
      out.append(o);
      updateable.append(cursor.value(writable).toBool());
    }
  }
  return out;
}

bool namesNoTable(const QList<ColumnOrigin>& origins) {
  // Also true for an empty list, so a driver that describes nothing falls back to the server.
  return std::all_of(origins.begin(), origins.end(), [](const ColumnOrigin& o) { return o.table.isEmpty(); });
}

} // namespace

// Returns a read-only reason, or an empty string. "select a from t, u" fails at the comma after
// from. "select f(a, b) from t" passes, because that comma is nested. "select * from t where x in
// (select y from u join v)" passes, because the join is nested.
QString readOnlyByText(const QString& sql) {
  const QStringList words = outerWords(sql);
  static const QSet<QString> several{QStringLiteral("join"), QStringLiteral("union"), QStringLiteral("intersect"),
                                     QStringLiteral("except")};
  static const QSet<QString> grouped{QStringLiteral("group"), QStringLiteral("distinct"), QStringLiteral("having")};
  static const QSet<QString> afterFrom{QStringLiteral("where"),  QStringLiteral("order"), QStringLiteral("limit"),
                                       QStringLiteral("offset"), QStringLiteral("fetch"), QStringLiteral("for"),
                                       QStringLiteral("window"), QStringLiteral("option")};
  // Holds from "from" to the next clause keyword, so commas in the select list never count.
  bool inFrom = false;
  for (const QString& w : words) {
    if (several.contains(w)) return kSeveralSources;
    if (grouped.contains(w)) return kNotTableRows;
    if (w == QLatin1String("from")) inFrom = true;
    else if (afterFrom.contains(w))
      inFrom = false;
    else if (inFrom && w == QLatin1String(","))
      return kSeveralSources;
  }
  return {};
}

EditableTable findEditableTable(Connection& connection, const QString& sql, const QList<ColumnInfo>& columns) {
  const Dialect& d = connection.dialect();
  EditableTable t;
  // Both lists get one entry per result column before any check, so even a read-only answer covers
  // every column.
  for (int j = 0; j < columns.size(); ++j) {
    t.baseColumns.append(QString());
    t.writable.append(false);
  }
  auto readOnly = [&](const QString& why) {
    t.readOnlyReason = why;
    return t;
  };
  QString statement = sql;
  // A batch that splits into anything but one statement is read-only.
  if (d.splitsBatches()) {
    const QStringList statements = d.splitBatch(sql);
    if (statements.size() != 1) return readOnly(kNotTableRows);
    statement = statements.first();
  }
  if (const QString why = readOnlyByText(statement); !why.isEmpty()) return readOnly(why);

  QList<ColumnOrigin> origins;
  QList<bool> updateable; // the server's word, where the server described the query
  try {
    // updateable is filled only when the server describes the query. Elsewhere updateable.value(j,
    // true) counts a column as writable.
    origins = Statement(connection, statement).describeOrigins();
    if (namesNoTable(origins)) origins = originsByServer(connection, statement, updateable);
  } catch (const Error&) {
    // Any error while describing makes the result read-only instead of failing.
    return readOnly(kNotTableRows);
  }
  if (origins.size() != columns.size()) return readOnly(kNotTableRows);
  for (const ColumnOrigin& o : std::as_const(origins)) {
    if (o.table.isEmpty()) continue;
    // The first table named wins. Another table, or the same name in another schema, means several
    // sources.
    if (t.name.isEmpty()) {
      t.schema = o.schema;
      t.name = o.table;
    } else if (o.table != t.name || o.schema != t.schema) {
      return readOnly(kSeveralSources);
    }
  }
  if (t.name.isEmpty()) return readOnly(kNotTableRows);
  for (int j = 0; j < origins.size(); ++j)
    if (!origins[j].table.isEmpty()) t.baseColumns[j] = origins[j].column;

  const QList<QList<Value>> keyRows = connection.query(d.tableKeyQuery(t.schema, t.name));
  if (keyRows.isEmpty())
    return readOnly(QStringLiteral("Только чтение: у таблицы %1 нет первичного или уникального ключа.").arg(t.name));
  for (const QList<Value>& row : keyRows) {
    // Only the rows of the first key listed are used: reading stops at the first row whose first
    // value differs.
    if (!(row.value(0) == keyRows.first().value(0))) break;
    const QString name = row.value(1).toString();
    const qsizetype j = t.baseColumns.indexOf(name);
    // A key column missing from the result would leave rows that cannot be located.
    if (j < 0)
      return readOnly(
          QStringLiteral("Только чтение: столбец ключа %1 таблицы %2 не выбран в запросе.").arg(name, t.name));
    // The key holds result-column positions; for a column selected twice, that is its first
    // appearance.
    t.key.append(int(j));
  }

  QSet<QString> generated;
  for (const QList<Value>& row : connection.query(d.generatedColumnsQuery(t.schema, t.name)))
    generated.insert(row.value(0).toString());
  QSet<QString> seen;
  for (int j = 0; j < columns.size(); ++j) {
    const QString& base = t.baseColumns[j];
    // A column selected twice is written through its first appearance only.
    t.writable[j] = !base.isEmpty() && !generated.contains(base) && !seen.contains(base) && updateable.value(j, true);
    seen.insert(base);
  }
  return t;
}

// Sets only writable columns that changed, plus every column filled from a file. The where clause
// holds the read key and each changed non-key column's read value, so a row changed meanwhile
// matches nothing. Set parameters come before where parameters, in the same order as their
// markers.
QList<Value> postUpdate(Connection& connection, const EditableTable& t, const QList<Value>& read,
                        const QList<Value>& edited, const FileValues& files) {
  const Dialect& d = connection.dialect();
  QStringList set;
  QList<Value> params;
  FileValues fileParams;
  QList<int> changed;
  for (int j = 0; j < edited.size(); ++j) {
    const bool fromFile = files.contains(j);
    if (!t.writable[j] || (edited[j] == read[j] && !fromFile)) continue;
    set.append(d.quoteName(t.baseColumns[j]) + QStringLiteral(" = ?"));
    // A file is keyed by its parameter's position, which is the size of params before the append.
    if (fromFile) fileParams.insert(int(params.size()), files.value(j));
    params.append(edited[j]);
    changed.append(j);
  }
  // With nothing changed, no statement is sent.
  if (changed.isEmpty()) return edited;
  QList<Value> whereParams;
  QStringList where{keyWhere(d, t, read, whereParams)};
  for (int j : changed)
    if (!t.key.contains(j)) addMatch(d, d.quoteName(t.baseColumns[j]), read[j], false, where, whereParams);
  params.append(whereParams);

  const Returned r = returnedColumns(d, t);
  const QString output = d.outputClause(r.quoted), returning = d.returningClause(r.quoted);
  QString text = QStringLiteral("update ") + tableText(d, t) + QStringLiteral(" set ") + set.join(QStringLiteral(", "));
  // An output clause goes before the where clause; a returning clause goes after it.
  if (!output.isEmpty()) text += QLatin1Char(' ') + output;
  text += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
  if (!returning.isEmpty()) text += QLatin1Char(' ') + returning;

  qint64 affected = -1;
  const auto row = run(connection, text, params, &affected, fileParams);
  if (row) return merged(r, *row, edited);
  // With output or returning, no row means no match. Without them, zero affected rows means none.
  // An unknown count falls through to the read-back.
  if (!output.isEmpty() || !returning.isEmpty() || affected == 0) throw ConflictError();
  QList<Value> keyParams;
  // The row is found again by its edited key values, since the update may have changed the key.
  const QString located = keyWhere(d, t, edited, keyParams);
  return readBack(connection, t, r, located, keyParams, edited);
}

QList<Value> postInsert(Connection& connection, const EditableTable& t, const QList<Value>& values,
                        const QList<bool>& assigned, const FileValues& files) {
  const Dialect& d = connection.dialect();
  QStringList names, markers;
  QList<Value> params;
  FileValues fileParams;
  for (int j = 0; j < values.size(); ++j) {
    const bool fromFile = files.contains(j);
    // Only writable columns that were assigned or come from a file are inserted. With none, the
    // statement uses default values.
    if (!t.writable[j] || !(assigned.value(j) || fromFile)) continue;
    names.append(d.quoteName(t.baseColumns[j]));
    markers.append(QStringLiteral("?"));
    if (fromFile) fileParams.insert(int(params.size()), files.value(j));
    params.append(values[j]);
  }
  const Returned r = returnedColumns(d, t);
  const QString output = d.outputClause(r.quoted), returning = d.returningClause(r.quoted);
  QString text = QStringLiteral("insert into ") + tableText(d, t);
  if (!names.isEmpty()) text += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
  if (!output.isEmpty()) text += QLatin1Char(' ') + output;
  text += names.isEmpty() ? QStringLiteral(" default values")
                          : QStringLiteral(" values (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
  if (!returning.isEmpty()) text += QLatin1Char(' ') + returning;

  const auto row = run(connection, text, params, nullptr, fileParams);
  if (row) return merged(r, *row, values);
  if (!output.isEmpty() || !returning.isEmpty()) throw ConflictError();
  // Without a returned row, the new row is found through the dialect's condition, such as rowid =
  // last_insert_rowid().
  return readBack(connection, t, r, d.lastInsertedRowCondition(), {}, values);
}

void postDelete(Connection& connection, const EditableTable& t, const QList<Value>& read) {
  const Dialect& d = connection.dialect();
  QList<Value> params;
  QStringList where{keyWhere(d, t, read, params)};
  // The row as it was read, not the key alone: a row that another session changed meanwhile
  // is refused like an update, never deleted unseen. The columns a user can write are the
  // ones compared; what the server computes follows from them.
  for (int j = 0; j < read.size(); ++j)
    if (t.writable.value(j) && !t.key.contains(j))
      addMatch(d, d.quoteName(t.baseColumns[j]), read[j], false, where, params);
  qint64 affected = -1;
  run(connection,
      QStringLiteral("delete from ") + tableText(d, t) + QStringLiteral(" where ") +
          where.join(QStringLiteral(" and ")),
      params, &affected);
  // No row deleted means the row as read no longer exists.
  if (affected == 0) throw ConflictError();
}

} // namespace db
