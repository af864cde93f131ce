/*
 * Declares the SQL Server, PostgreSQL and SQLite dialects. Each overrides the Dialect hooks that
 * build server-specific SQL text: statement splitting, catalogue and dependency lookups, parameter
 * lists, table browsing and information, key and generated-column queries for editable sets, and
 * execution-plan batches. The three differ mainly in which optional hooks they override, such as
 * message splitting, insert feedback, row counts and open-transaction checks.
 */
#pragma once
// The concrete dialects; code outside the database layer goes through dialectFor().
#include "db/dialect.h"

namespace db {

// Its planBatch uses splitBatch only to return an empty plan when the batch holds no statement.
// Otherwise it wraps the whole unsplit batch between a SET ON step and a SET OFF cleanup.
class SqlServerDialect : public Dialect {
public:
  Kind kind() const override { return Kind::SqlServer; }
  // Unlike the other two dialects, this one answers false here, yet it still overrides splitBatch,
  // which planBatch relies on.
  bool splitsBatches() const override { return false; }
  QStringList splitBatch(const QString& batch) const override;
  QString connectionQuery() const override;
  QString quoteName(const QString& name) const override;
  QString stringLiteral(const QString& text) const override;
  QString catalogueQuery(const CatalogueKinds& kinds) const override;
  QString catalogueOwnersQuery(const CatalogueKinds& kinds) const override;
  QString dependenciesQuery() const override;
  QString reloadObjectQuery(const QString& owner, const QString& name) const override;
  // Of the three dialects, only this one answers true.
  bool definitionNeedsAlter() const override { return true; }
  QString objectParametersQuery() const override;
  QString tableKeyQuery(const QString& schema, const QString& name) const override;
  QString generatedColumnsQuery(const QString& schema, const QString& name) const override;
  QString resultSourcesQuery(const QString& query) const override;
  QString outputClause(const QStringList& quotedColumns) const override;
  QString comparableText(const QString& quotedColumn) const override;
  QString tableListQuery(bool tables, bool views, bool system) const override;
  QString tableRowsQuery(const QString& owner, const QString& name, int rows, const QString& orderBy) const override;
  QString tableInfoQuery(TableInfo item, const QString& owner, const QString& name, qint64 objectId) const override;
  QString viewDefinitionQuery(const QString& owner, const QString& name, qint64 objectId) const override;
  // Answers true for both estimated and actual plans.
  bool givesPlan(PlanKind kind) const override;
  PlanBatch planBatch(const QString& batch, PlanKind kind, bool inTransaction) const override;

protected:
  // The head caps a browse at 1000 rows with top, so no tail is needed. PostgreSQL instead appends
  // a limit in tableRowsQuery.
  QString selectHead() const override { return QStringLiteral("select top 1000 "); }
  QString selectTail() const override { return {}; }
};

// Its splitBatch honours dollar quotes, nested comments, escape strings and atomic blocks. For
// actual plans, planBatch opens a transaction, or a savepoint inside the user's own transaction,
// and lists the rollback as cleanup.
class PostgresDialect : public Dialect {
public:
  Kind kind() const override { return Kind::PostgreSQL; }
  bool splitsBatches() const override { return true; }
  QStringList splitBatch(const QString& batch) const override;
  // The driver joins one statement's notices with ";", so the text is split only where a level
  // such as NOTICE or WARNING follows. For example, "NOTICE: a;b;WARNING: c" gives "NOTICE: a;b"
  // and "WARNING: c".
  QStringList splitMessages(const QString& text) const override;
  QString connectionQuery() const override;
  QString quoteName(const QString& name) const override;
  QString catalogueQuery(const CatalogueKinds& kinds) const override;
  QString catalogueOwnersQuery(const CatalogueKinds& kinds) const override;
  QString dependenciesQuery() const override;
  QString reloadObjectQuery(const QString& owner, const QString& name) const override;
  QString objectParametersQuery() const override;
  QString tableKeyQuery(const QString& schema, const QString& name) const override;
  QString generatedColumnsQuery(const QString& schema, const QString& name) const override;
  // Reports inserted or changed columns through a returning clause. SQL Server uses outputClause
  // and SQLite uses lastInsertedRowCondition. An empty column list gives an empty clause.
  QString returningClause(const QStringList& quotedColumns) const override;
  QString comparableText(const QString& quotedColumn) const override;
  QString tableListQuery(bool tables, bool views, bool system) const override;
  QString tableRowsQuery(const QString& owner, const QString& name, int rows, const QString& orderBy) const override;
  QString tableInfoQuery(TableInfo item, const QString& owner, const QString& name, qint64 objectId) const override;
  QString viewDefinitionQuery(const QString& owner, const QString& name, qint64 objectId) const override;
  bool givesPlan(PlanKind kind) const override;
  PlanBatch planBatch(const QString& batch, PlanKind kind, bool inTransaction) const override;
  // The query yields true only when the session is already inside a transaction that started
  // before this statement.
  QString openTransactionQuery() const override;

protected:
  // Adds a lower-case test to the base rule, because the server folds bare names. For example,
  // "Name" must be quoted while "name" need not be.
  bool isPlainColumnName(const QString& column) const override;
};

// Plans only estimates. For an actual plan, planBatch returns an empty plan; otherwise it prefixes
// every split statement with "explain query plan".
class SqliteDialect : public Dialect {
public:
  Kind kind() const override { return Kind::SQLite; }
  bool splitsBatches() const override { return true; }
  QStringList splitBatch(const QString& batch) const override;
  QString connectionQuery() const override;
  QString quoteName(const QString& name) const override;
  QString catalogueQuery(const CatalogueKinds& kinds) const override;
  QString catalogueOwnersQuery(const CatalogueKinds& kinds) const override;
  QString dependenciesQuery() const override;
  QString reloadObjectQuery(const QString& owner, const QString& name) const override;
  QString tableKeyQuery(const QString& schema, const QString& name) const override;
  QString generatedColumnsQuery(const QString& schema, const QString& name) const override;
  QString lastInsertedRowCondition() const override;
  QString tableListQuery(bool tables, bool views, bool system) const override;
  // Among these three dialects, only SQLite overrides the row-count query.
  QString tableRowCountQuery(const QString& owner, const QString& name) const override;
  QString tableRowsQuery(const QString& owner, const QString& name, int rows, const QString& orderBy) const override;
  QString tableInfoQuery(TableInfo item, const QString& owner, const QString& name, qint64 objectId) const override;
  QString viewDefinitionQuery(const QString& owner, const QString& name, qint64 objectId) const override;
  bool givesPlan(PlanKind kind) const override;
  PlanBatch planBatch(const QString& batch, PlanKind kind, bool inTransaction) const override;
};

// "x" with every " doubled, the standard way the non-SQL Server dialects share.
QString quoteNameStandard(const QString& name);

} // namespace db
