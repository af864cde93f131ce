// The main window's side of the query history: the window, made at its first showing.
#include "app/historyform.h"
#include "app/mainform.h"
#include "common/userkeys.h"
#include "editor/editform.h"
#include "history/recorder.h"
#include "history/store.h"

void TMainForm::actHistoryExecute() {
  if (!HistoryForm) {
    history::Recorder* recorder = EditShared.Recorder;
    HistoryForm = new THistoryForm(recorder ? recorder->path() : history::DefaultPath(), this);
    connect(HistoryForm, &THistoryForm::OpenRequested, this, &TMainForm::NewEditFormWithText);
    if (recorder) connect(recorder, &history::Recorder::Recorded, HistoryForm, &THistoryForm::RunRecorded);
    if (EditShared.Keys) EditShared.Keys->Apply(HistoryForm->Commands());
  }
  HistoryForm->ShowHistory();
}
