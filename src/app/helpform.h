#pragma once
// The help window: the program's table of hot keys, one page kept inside the program.
#include <QDialog>

class QPushButton;
class QTextBrowser;

class THelpForm : public QDialog {
  Q_OBJECT
public:
  explicit THelpForm(QWidget* parent = nullptr);

  QTextBrowser* Browser = nullptr;
  QPushButton* btnOK = nullptr;

  // The page as the program stores it (the resource HLPTEXT), decoded.
  static QString PageText();
  // Shows that page (the stored one at first); the same page again keeps where it was read.
  void ShowPage(const QString& html);

public slots:
  // Esc closes the window like its one button: with the OK result.
  void reject() override;

private:
  QString m_page;
};
