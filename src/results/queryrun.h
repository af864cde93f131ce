#pragma once
// The runs of a query window, without the window: starts and stops them on the window's
// runner, takes the worker's steps as the run's sink and puts what they carry into the
// result panel itself. The window only starts and stops runs and shows their state, which
// comes to it as signals.
#include <QObject>
#include <QString>

#include <optional>

#include "db/planbatch.h"
#include "results/runsink.h"

class TConnectionService;
namespace history {
class Recorder;
}
class TResultPanel;
class TRunner;

class TQueryRun : public QObject, private TRunSink {
  Q_OBJECT
public:
  // panel must outlive the controller.
  // recorder: the history the runs go to; none records nothing.
  TQueryRun(TConnectionService& connection, TResultPanel& panel, history::Recorder* recorder, QObject* parent);
  ~TQueryRun() override;

  // Starts sql (for its execution plans with plan) unless a run goes on.
  void Start(const QString& sql, std::optional<db::PlanKind> plan = std::nullopt);
  // Asks the run going on, if any, to stop.
  void Stop();
  // From Start until the worker has ended the run (after Finishing).
  bool IsRunning() const;
  // Where the runs that end from now on are recorded (none: nowhere).
  void SetRecorder(history::Recorder* recorder);
  // The window's own session is closed now, or when the run going on ends.
  void DropSession();

signals:
  // The batch went to the server.
  void Executing();
  // What the status bar says of the run: "Выполнение...", the rows received, "Завершение...";
  // empty once it ended.
  void StateText(const QString& text);
  // The run's last step: its results are all in the panel, which the window may now show.
  void Finishing();

private:
  void ShowExecuting() override;
  void PrintServerMsg(const QString& message) override;
  void ShowReceived(qint32 count) override;
  void AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                     const std::vector<qsizetype>& longest) override;
  void ShowStatementDone(qint64 rows, qint64 elapsedMs) override;
  void AddPlan(std::unique_ptr<TPlan> plan) override;
  void ReportNoResults() override;
  void PrintErrorMsg(const QString& error) override;
  void ShowFinishing() override;
  void FinishRun() override;

  TResultPanel& m_panel;
  TRunner* m_runner;
};
