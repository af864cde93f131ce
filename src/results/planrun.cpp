// The worker's side of a run for execution plans: the dialect's steps in order, the plans
// parsed here on the worker's thread and handed over one by one, and the session put back
// the way it was whatever happened.
#include <exception>

#include "db/connection.h"
#include "db/dialect.h"
#include "results/plan.h"
#include "results/process.h"

namespace {

// The statement's first line, short enough for a message line.
QString StatementHead(const QString& statement) {
  constexpr int kMaxHead = 80;
  QString head;
  for (const QString& line : statement.split(QLatin1Char('\n'))) {
    head = line.trimmed();
    if (!head.isEmpty()) break;
  }
  return head.size() > kMaxHead ? head.left(kMaxHead) + QStringLiteral("…") : head;
}

QString SkippedMessage(const db::PlanStep& step) {
  const QString head = StatementHead(step.source);
  if (step.skip == db::PlanStep::Skip::Transaction)
    return QStringLiteral("Не выполнялась (план получают в транзакции, которая отменяется): %1").arg(head);
  return QStringLiteral("Нет плана, не выполнялась: %1").arg(head);
}

} // namespace

void TProcess::ReadPlanBatch(const Job& job) {
  const db::Dialect& dialect = m_session->dialect();
  bool inTransaction = false;
  if (*job.plan == db::PlanKind::Actual && !dialect.openTransactionQuery().isEmpty()) {
    const QList<QList<db::Value>> rows = m_session->query(dialect.openTransactionQuery());
    inTransaction = !rows.isEmpty() && rows.first().value(0).toBool();
  }
  const db::PlanBatch batch = dialect.planBatch(job.sql, *job.plan, inTransaction);
  std::exception_ptr failure;
  try {
    for (const db::PlanStep& step : batch.steps) {
      CheckStop();
      if (step.skip != db::PlanStep::Skip::No) PrintMessage(SkippedMessage(step));
      else
        ReadStatement(step.sql, &step);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (CleanUpPlan(batch) && batch.rolledBack)
    PrintMessage(QStringLiteral("Изменения данных отменены: план получен в транзакции, которая откачена."));
  if (failure) std::rethrow_exception(failure);
}

bool TProcess::ReadPlanSet(db::Cursor& cursor, const db::PlanStep& step) {
  const TPlanSetKind kind = PlanSetKind(cursor.columns());
  // SQL Server's plans come among the batch's own results; the others' answer their step.
  if (kind == TPlanSetKind::None || (kind != TPlanSetKind::ShowPlanXml && step.source.isEmpty())) return false;
  CountSet();
  if (kind == TPlanSetKind::SqliteRows) {
    std::vector<TSqlitePlanRow> rows;
    while (cursor.fetch()) {
      CheckStop();
      rows.push_back({cursor.value(0).toInt(), cursor.value(1).toInt(), cursor.value(3).toString()});
    }
    if (rows.empty()) PrintMessage(QStringLiteral("Нет плана: %1").arg(StatementHead(step.source)));
    else
      HandOverPlan(BuildSqlitePlan(rows, step.source));
    return true;
  }
  while (cursor.fetch()) {
    CheckStop();
    for (std::unique_ptr<TPlan>& plan : ParsePlanText(cursor.value(0).toString(), step.source))
      HandOverPlan(std::move(plan));
  }
  return true;
}

bool TProcess::CleanUpPlan(const db::PlanBatch& batch) {
  if (batch.cleanup.isEmpty()) return false;
  // A session that is gone took its transaction with it, undone.
  if (!m_session->isOpen()) return true;
  try {
    for (const QString& sql : batch.cleanup) m_session->execute(sql);
    return true;
  } catch (const std::exception& e) {
    // A session left as the plan set it would answer the next run with plans instead of
    // results, or keep what the plan's statements changed: a new one is opened instead.
    m_session->close();
    PrintMessage(QStringLiteral("Сеанс закрыт: его не удалось вернуть в прежнее состояние после плана (%1).")
                     .arg(QString::fromUtf8(e.what())));
    return false;
  }
}
