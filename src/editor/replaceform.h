#pragma once
// The replace dialog: what to look for and what to put in its place. A new one for each
// use; the texts it starts with are the last ones given in any window.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TReplaceForm : public QDialog {
  Q_OBJECT
public:
  explicit TReplaceForm(QWidget* parent = nullptr);

  QLineEdit* edStr1 = nullptr;
  QLineEdit* edStr2 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The last texts of the dialog, shared by every window for the program's run.
  static QString LastSearch;
  static QString LastReplace;
};
