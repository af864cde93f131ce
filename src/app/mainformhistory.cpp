// The main window's side of the query history: the command, its key and the window.
#include <QAction>
#include <QStyle>

#include "app/historyform.h"
#include "app/mainform.h"
#include "editor/editform.h"
#include "history/recorder.h"
#include "history/store.h"

void TMainForm::CreateHistoryAction() {
  actHistory = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("История"), this);
  actHistory->setObjectName(QStringLiteral("actHistory"));
  actHistory->setToolTip(QStringLiteral("История запросов (Ctrl+H)"));
  actHistory->setStatusTip(QStringLiteral("История запросов"));
  // Free in the main window, the query window and the editor component alike.
  actHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  actHistory->setShortcutContext(Qt::ApplicationShortcut);
  addAction(actHistory);
  connect(actHistory, &QAction::triggered, this, &TMainForm::actHistoryExecute);
}

void TMainForm::actHistoryExecute() {
  if (!HistoryForm) {
    history::Recorder* recorder = history::Recorder::instance();
    HistoryForm = new THistoryForm(recorder ? recorder->path() : history::DefaultPath(), this);
    connect(HistoryForm, &THistoryForm::OpenRequested, this, &TMainForm::NewEditFormWithText);
    if (recorder) connect(recorder, &history::Recorder::Recorded, HistoryForm, &THistoryForm::RunRecorded);
  }
  HistoryForm->ShowHistory();
}
