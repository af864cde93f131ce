#pragma once
// The worker thread of one run of a query window.
#include <QThread>

class TEditForm;

class TProcess : public QThread {
  Q_OBJECT
public:
  TProcess(TEditForm* form, const QString& sql) : Form(form), SQL(sql) {}

  TEditForm* Form;
  QString SQL;

  // Asks the run to end at its next step.
  void Stop() { requestInterruption(); }
};
