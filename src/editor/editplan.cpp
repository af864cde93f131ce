// The query window's execution plans: the two commands (estimated, actual), the plans a run
// hands over, and plan files saved from a plan view and opened from the open dialog.
#include <QFileInfo>

#include "connection/connectionservice.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "editor/sqlfile.h"
#include "editor/synedit.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"
#include "results/resultpanel.h"

bool TEditForm::MayRunPlan(db::PlanKind kind) const { return MayRun() && m_connection.DB.dialect().givesPlan(kind); }

void TEditForm::RunPlan(db::PlanKind kind) {
  if (MayRunPlan(kind)) RunQuery(QueryText(), kind);
}

bool TEditForm::IsPlanFile(const QString& AFileName) {
  const QString suffix = QFileInfo(AFileName).suffix();
  return suffix.compare(QLatin1String("sqlplan"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

bool TEditForm::OpenPlanFile(const QString& AFileName) {
  // The panel belongs to the run while one goes on.
  if (IsRunning()) {
    platform::showException(this, QStringLiteral("Запрос ещё выполняется: план можно открыть, когда он завершится."));
    return false;
  }
  TPlans plans;
  try {
    platform::CursorGuard wait;
    // Read as the SQL files are: a plan saved as UTF-16 with its mark reads as well.
    plans = ParsePlanText(QString::fromUtf8(sqlfile::read(AFileName).utf8));
  } catch (const sqlfile::Error& e) {
    platform::showException(this, e.message());
    return false;
  }
  platform::CursorGuard wait;
  ShowPanel(false);
  for (std::unique_ptr<TPlan>& plan : plans) {
    plan->Notes.prepend(QStringLiteral("Файл: %1").arg(QFileInfo(AFileName).absoluteFilePath()));
    Panel->AddPlan(std::move(plan));
  }
  ShowPanel(true);
  return true;
}

void TEditForm::SavePlan(const QString& text, const QString& suffix) {
  const QString filter = suffix == QLatin1String("sqlplan") ? QStringLiteral("Планы SQL Server (*.sqlplan)")
                                                            : QStringLiteral("Планы выполнения JSON (*.json)");
  const QString path = platform::ui().saveFileName(this, QStringLiteral("Сохранить план"), QString(), filter, suffix);
  if (path.isEmpty()) return;
  // The text as the server gave it, in UTF-8; the same atomic write as the SQL files.
  sqlfile::Format format;
  format.lineBreak = sqlfile::LineBreak::Lf;
  try {
    platform::CursorGuard wait;
    sqlfile::write(path, text.toUtf8(), format);
  } catch (const sqlfile::Error& e) {
    platform::showException(this, e.message());
  }
}
