// How each server is asked for the execution plan of a batch.
#include <QRegularExpression>

#include "db/dialect_impl.h"

namespace db {
namespace {

// The statement from its first word on: blanks, comments and opening parentheses before it
// skipped.
QStringView statementBody(const QString& statement) {
  qsizetype i = 0;
  const qsizetype n = statement.size();
  while (i < n) {
    const QChar c = statement[i];
    if (c.isSpace() || c == QLatin1Char('(')) {
      ++i;
    } else if (statement.mid(i, 2) == QLatin1String("--")) {
      while (i < n && statement[i] != QLatin1Char('\n')) ++i;
    } else if (statement.mid(i, 2) == QLatin1String("/*")) {
      int depth = 0;
      do {
        if (statement.mid(i, 2) == QLatin1String("/*")) ++depth, i += 2;
        else if (statement.mid(i, 2) == QLatin1String("*/"))
          --depth, i += 2;
        else
          ++i;
      } while (i < n && depth > 0);
    } else {
      break;
    }
  }
  return QStringView(statement).mid(i);
}

QString firstWord(QStringView body) {
  qsizetype end = 0;
  while (end < body.size() && (body[end].isLetter() || body[end] == QLatin1Char('_'))) ++end;
  return body.left(end).toString().toLower();
}

// The statements EXPLAIN takes, by the reference page of the command.
bool postgresExplains(QStringView body) {
  static const QStringList plain = {QStringLiteral("select"),  QStringLiteral("insert"), QStringLiteral("update"),
                                    QStringLiteral("delete"),  QStringLiteral("merge"),  QStringLiteral("values"),
                                    QStringLiteral("execute"), QStringLiteral("table"),  QStringLiteral("with"),
                                    QStringLiteral("declare")};
  const QString word = firstWord(body);
  if (plain.contains(word)) return true;
  if (word != QLatin1String("create")) return false;
  // CREATE TABLE ... AS and CREATE MATERIALIZED VIEW ... AS, which plan their query.
  static const QRegularExpression tableAs(
      QStringLiteral("^create\\s+(?:(?:global|local)\\s+)?(?:(?:temp|temporary|unlogged)\\s+)?table\\b.*\\bas\\s*"
                     "\\(*\\s*(?:select|values|table|with|execute)\\b|^create\\s+materialized\\s+view\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return tableAs.match(body).hasMatch();
}

// Statements that begin or end a transaction: inside the plan's own transaction they would
// keep the changes it is there to undo.
bool postgresEndsTransaction(QStringView body) {
  static const QStringList words = {QStringLiteral("begin"),     QStringLiteral("start"),    QStringLiteral("commit"),
                                    QStringLiteral("end"),       QStringLiteral("rollback"), QStringLiteral("abort"),
                                    QStringLiteral("savepoint"), QStringLiteral("release"),  QStringLiteral("prepare")};
  const QString word = firstWord(body);
  if (word == QLatin1String("prepare")) {
    static const QRegularExpression transaction(QStringLiteral("^prepare\\s+transaction\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    return transaction.match(body).hasMatch();
  }
  return words.contains(word);
}

const QString kPlanSavepoint = QStringLiteral("tarvenix_plan");

} // namespace

bool SqlServerDialect::givesPlan(PlanKind) const { return true; }

PlanBatch SqlServerDialect::planBatch(const QString& batch, PlanKind kind, bool) const {
  // Each SET must be the only statement of its batch. The plans come as result sets of one
  // XML column: instead of the results (SHOWPLAN_XML) or after each statement's own.
  const QString option = kind == PlanKind::Estimated ? QStringLiteral("SHOWPLAN_XML")
                                                     : QStringLiteral("STATISTICS XML");
  PlanBatch plan;
  if (splitBatch(batch).isEmpty()) return plan;
  plan.steps = {{QStringLiteral("SET %1 ON").arg(option), {}, PlanStep::Skip::No}, {batch, {}, PlanStep::Skip::No}};
  plan.cleanup = {QStringLiteral("SET %1 OFF").arg(option)};
  return plan;
}

bool PostgresDialect::givesPlan(PlanKind) const { return true; }

QString PostgresDialect::openTransactionQuery() const {
  // The first statement of a transaction starts when the transaction does; inside a
  // transaction opened earlier the two times differ.
  return QStringLiteral("select transaction_timestamp() <> statement_timestamp()");
}

PlanBatch PostgresDialect::planBatch(const QString& batch, PlanKind kind, bool inTransaction) const {
  PlanBatch plan;
  const QStringList statements = splitBatch(batch);
  if (statements.isEmpty()) return plan;
  const bool actual = kind == PlanKind::Actual;
  const QString explain = actual ? QStringLiteral("explain (analyze, buffers, format json) ")
                                 : QStringLiteral("explain (format json) ");
  if (actual) {
    // The statements run for their figures; what they change is undone. Inside the user's own
    // transaction a savepoint undoes them and leaves that transaction as it was.
    plan.steps.append(
        {inTransaction ? QStringLiteral("savepoint ") + kPlanSavepoint : QStringLiteral("begin"), {}, {}});
    plan.cleanup = inTransaction ? QStringList{QStringLiteral("rollback to savepoint ") + kPlanSavepoint,
                                               QStringLiteral("release savepoint ") + kPlanSavepoint}
                                 : QStringList{QStringLiteral("rollback")};
    plan.rolledBack = true;
  }
  for (const QString& statement : statements) {
    const QStringView body = statementBody(statement);
    if (postgresExplains(body)) {
      plan.steps.append({explain + statement, statement, PlanStep::Skip::No});
    } else if (!actual) {
      // An estimate runs nothing.
      plan.steps.append({{}, statement, PlanStep::Skip::NoPlan});
    } else if (postgresEndsTransaction(body)) {
      plan.steps.append({{}, statement, PlanStep::Skip::Transaction});
    } else {
      // Run as it is (a SET, a temporary table the next statements read), undone with the rest.
      plan.steps.append({statement, {}, PlanStep::Skip::No});
    }
  }
  return plan;
}

// SQLite plans a statement without running it and keeps no figures of a run.
bool SqliteDialect::givesPlan(PlanKind kind) const { return kind == PlanKind::Estimated; }

PlanBatch SqliteDialect::planBatch(const QString& batch, PlanKind kind, bool) const {
  PlanBatch plan;
  if (!givesPlan(kind)) return plan;
  for (const QString& statement : splitBatch(batch))
    plan.steps.append({QStringLiteral("explain query plan ") + statement, statement, PlanStep::Skip::No});
  return plan;
}

} // namespace db
