#pragma once
// What differs between the database servers the program talks to, beyond what ODBC hides:
// how a script is sent, and the SQL the program itself runs. One subclass per server.
#include <QString>
#include <QStringList>

#include "db/planbatch.h"

namespace db {

// What the catalogue of procedures and functions takes in (the connection dialog's options).
struct CatalogueKinds {
  bool procedures = true;
  bool functions = true;
  bool system = false; // objects of the server's own schemas
};

class Dialect {
public:
  enum class Kind { SqlServer, PostgreSQL, SQLite };

  virtual ~Dialect() = default;
  virtual Kind kind() const = 0;

  // Whether a script is cut into statements on our side. SQL Server takes a whole batch
  // and reports each statement's results in turn; the PostgreSQL and SQLite drivers do not
  // (one runs the whole text as one step and loses results, the other refuses it).
  virtual bool splitsBatches() const = 0;
  // The statements in the order they run; the whole text for a server that takes batches.
  virtual QStringList splitBatch(const QString& batch) const = 0;

  // The messages the driver joined into one diagnostic record, one by one.
  virtual QStringList splitMessages(const QString& text) const { return {text}; }

  // One row: server name, current database, login name.
  virtual QString connectionQuery() const = 0;
  // Cheap statement to see whether the connection still works.
  virtual QString connectionTest() const { return QStringLiteral("select 0"); }
  virtual QString quoteName(const QString& name) const = 0;
  // A string literal the server reads as it is. SQL Server converts a plain '...' literal to
  // the database's code page, where a name in another alphabet turns into question marks.
  virtual QString stringLiteral(const QString& text) const;
  // owner.name with each part quoted, so that a name holding quotes, dots or blanks
  // resolves to itself in the server's name parsing.
  // The parts of a possibly qualified name as the server's parser reads it: quotes removed,
  // unquoted parts folded as the server folds them. Empty when the text is not a name.
  // This is the standard rule ("..." quotes, unquoted letters in lower case).
  virtual QStringList nameParts(const QString& text) const;
  QString qualifiedName(const QString& owner, const QString& name) const {
    return quoteName(owner) + QLatin1Char('.') + quoteName(name);
  }

  // --- catalogue ---
  // Entries, sorted by name, then owner: owner, name, creation time, modification time
  // (null where the server keeps none), source text ('' when there is none), and "FN" for a
  // scalar function or "P" for a procedure.
  virtual QString catalogueQuery(const CatalogueKinds& kinds) const = 0;
  // The owners of those entries, one a row, sorted.
  virtual QString catalogueOwnersQuery(const CatalogueKinds& kinds) const = 0;
  // The keys (owner.name) of the executable objects that an entry calls, sorted; empty when
  // the server cannot tell. The entry is given as text parameters: :PrcName its
  // qualifiedName(), :Owner and :Name its parts.
  virtual QString dependenciesQuery() const = 0;

  // --- opening objects ---
  // One row for the catalogue entry owner.name, none when it is gone: creation time,
  // modification time (null where the server keeps none), source text.
  virtual QString reloadObjectQuery(const QString& owner, const QString& name) const = 0;
  // Whether an entry's source is a "create" statement that must become "alter" to be run
  // again; a server whose source already replaces the object leaves it as it is.
  virtual bool definitionNeedsAlter() const { return false; }

  // --- editable set (live query) ---
  // The columns of one key of table schema.name, by which a row is found again: rows of
  // (key number, column name) in key order, the primary key first, then unique keys whose
  // columns are all not null; the caller takes the first key. No rows: the table has none.
  virtual QString tableKeyQuery(const QString& schema, const QString& name) const = 0;
  // Where the driver leaves a result column's table and column unnamed: a statement that has
  // the server describe query without running it, one row per result column in order, with
  // the columns "is_hidden" (a column the server added, not one of the query's),
  // "source_schema", "source_table", "source_column" (null for an expression) and
  // "is_updateable". Empty where the driver's descriptors are all there is.
  virtual QString resultSourcesQuery(const QString& /*query*/) const { return {}; }
  // Names of the columns of schema.name that the server fills itself (identity, computed):
  // a write never names them.
  virtual QString generatedColumnsQuery(const QString& schema, const QString& name) const = 0;
  // Parts of a statement writing one row that make it give the written row back: a clause
  // placed before the values or the where clause (outputClause) or at the end
  // (returningClause). Both empty where the server cannot give rows back from a write.
  virtual QString outputClause(const QStringList& /*quotedColumns*/) const { return {}; }
  virtual QString returningClause(const QStringList& /*quotedColumns*/) const { return {}; }
  // Where neither clause exists: a condition finding the row the session inserted last.
  virtual QString lastInsertedRowCondition() const { return {}; }
  // A column in a form that compares with its text as the driver reads it (json, xml and
  // ntext have no "=" of their own).
  virtual QString comparableText(const QString& quotedColumn) const { return quotedColumn; }

  // --- call code ---
  // The parameters of the procedure or scalar function named by the text parameter
  // :ObjName (as the user would write it in a call), in their order: one row each, whose
  // first column is 1; or one row whose first column is 0 for an object without parameters.
  // Columns by name: "ObjType" ("P" or "FN"), "name", "PType", "max_length", "precision",
  // "scale", "is_output". A server with overloads adds "ObjName" (the overload's qualified
  // name), "overload" (its number), "mode" (i, o, b for in-out, v for variadic) and
  // "default" (the default's text), and gives no row when the name is not found. Empty for a
  // server without procedures or functions.
  virtual QString objectParametersQuery() const { return {}; }

  // --- tables window ---
  // The tables and views (each kind when asked for; those of the server's own schemas only
  // with system), sorted by name, then owner: object id, owner, name, creation time (null
  // where the server keeps none), row count, and "V" for a view or "U" for a table.
  virtual QString tableListQuery(bool tables, bool views, bool system) const = 0;
  // Where the list cannot count a table's rows in the same statement: one row with the count
  // of owner.name. Empty when the list's count stands.
  virtual QString tableRowCountQuery(const QString& owner, const QString& name) const {
    Q_UNUSED(owner);
    Q_UNUSED(name);
    return {};
  }

  // --- tables window: the rows and the information of one table or view ---
  // What the list's menu asks about a table; the server answers with the statements below.
  enum class TableInfo { Columns, Indexes, Triggers, Privileges, SpaceUsed, Help, CatalogueRow };
  // The first rows of owner.name; orderBy, when not empty, follows "order by" as it is
  // (a columnReference(), maybe with " desc").
  virtual QString tableRowsQuery(const QString& owner, const QString& name, int rows, const QString& orderBy) const = 0;
  // A column as an order by or a select list names it: bare where the bare name reads as
  // that very column, quoted otherwise, so that no column name can change the statement.
  virtual QString columnReference(const QString& column) const;
  // The statement that answers item about owner.name (objectId: the list's object id);
  // empty where the server keeps no such thing.
  virtual QString tableInfoQuery(TableInfo item, const QString& owner, const QString& name, qint64 objectId) const = 0;
  // A select of the given columns of owner.name, one column a line under the first,
  // aligned after the statement's head.
  virtual QString tableSelectText(const QString& owner, const QString& name, const QStringList& columns) const;
  // One row whose first column is the view's source text (null when the server has none).
  virtual QString viewDefinitionQuery(const QString& owner, const QString& name, qint64 objectId) const = 0;

  // --- execution plans (db/dialect_plan.cpp) ---
  virtual bool givesPlan(PlanKind kind) const = 0;
  // How the batch is run for its plan. inTransaction: the session is inside a transaction of
  // the user's, as openTransactionQuery() told, where the plan's steps must not end it.
  virtual PlanBatch planBatch(const QString& batch, PlanKind kind, bool inTransaction) const = 0;
  // One row, one column, true inside a transaction; empty where planBatch never asks.
  virtual QString openTransactionQuery() const { return {}; }

protected:
  // Whether a bare column name reads as itself: letters, digits and "_", no reserved word.
  virtual bool isPlainColumnName(const QString& column) const;
  // The head of tableSelectText ("select "), and what follows the table's name.
  virtual QString selectHead() const { return QStringLiteral("select "); }
  virtual QString selectTail() const { return QStringLiteral("limit 1000"); }
};

// 'x' with every ' doubled: a string literal in the SQL of every dialect.
QString quoteString(const QString& text);

// The dialect for the SQL_DBMS_NAME a driver reports; SQL Server's for anything unknown.
const Dialect& dialectFor(const QString& dbmsName);

} // namespace db
