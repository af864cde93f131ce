#include "results/batchexport.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>

#include "db/connection.h"
#include "results/heldset.h"
#include "results/process.h"

void TExportSink::PrintMsg(const QString& message, bool error) {
  // As the panel's memos take them: blank messages are left out, a message goes on the memo
  // open since the last grid, an error gets a memo of its own.
  if (message.trimmed().isEmpty()) return;
  if (error || !m_memoOpen) {
    Blocks.emplace_back();
    Blocks.back().Error = error;
    m_memoOpen = true;
  }
  QString text = message;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Blocks.back().Lines += text.split(QLatin1Char('\n'));
}

void TExportSink::AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>&,
                                const std::vector<qsizetype>&) {
  TExportBlock block;
  block.Set = set.get();
  block.RowCount = set->RowCount();
  m_sets.push_back(std::move(set));
  Blocks.push_back(std::move(block));
  m_memoOpen = false;
}

void TExportSink::ReportNoResults() {
  if (Blocks.empty()) PrintMsg(QStringLiteral("The command completed with no results returned"), false);
}

void TExportSink::PrintErrorMsg(const QString& error) {
  Error = error;
  PrintMsg(error, true);
}

int ExportBatch(const QString& connectionString, const QString& sql, const QString& fileName) {
  auto fail = [](const QString& why) {
    std::fprintf(stderr, "tarvenix: %s\n", why.toLocal8Bit().constData());
    return 1;
  };
  db::Connection session;
  try {
    session.open(connectionString);
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  TExportSink sink;
  {
    // The worker hands its steps to this thread, which serves them in the loop.
    QObject context;
    TProcess process(sink, &context, &session);
    QEventLoop loop;
    QObject::connect(&process, &TProcess::RunEnded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    process.start();
    process.Run(sql, connectionString, false);
    loop.exec();
    process.Finish();
    process.wait();
  }
  try {
    ExportToExcel(sink.Blocks, fileName);
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  return sink.Error.isEmpty() ? 0 : fail(sink.Error);
}
