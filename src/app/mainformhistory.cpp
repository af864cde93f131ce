// The main window's side of the query history: the window, made at its first showing.
#include "app/historyform.h"
#include "app/mainform.h"
#include "editor/editform.h"
#include "history/recorder.h"
#include "history/store.h"

void TMainForm::actHistoryExecute() {
  if (!HistoryForm) {
    history::Recorder* recorder = history::Recorder::instance();
    HistoryForm = new THistoryForm(recorder ? recorder->path() : history::DefaultPath(), this);
    connect(HistoryForm, &THistoryForm::OpenRequested, this, &TMainForm::NewEditFormWithText);
    if (recorder) connect(recorder, &history::Recorder::Recorded, HistoryForm, &THistoryForm::RunRecorded);
  }
  HistoryForm->ShowHistory();
}
