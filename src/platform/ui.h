#pragma once
// Everything that asks the user something in a box of its own goes through Ui: message boxes,
// the input box, file, font and colour dialogs, modal dialogs of the program, and the beep.
// The desktop implementation shows the real thing; tests install one that answers from a
// script, so no test ever sits in a modal loop.
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace platform {

class Ui {
public:
  virtual ~Ui() = default;

  virtual QMessageBox::StandardButton message(QWidget* parent, const QString& caption, const QString& text,
                                              QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
  // Returns nothing when the user cancels.
  virtual std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QString& value) = 0;
  // Empty when cancelled. dir may name a file to preselect.
  virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
  // defaultSuffix is added to a name typed without an extension before the dialog asks
  // whether to replace an existing file, so the question is about the file written.
  virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                               const QString& defaultSuffix) = 0;
  virtual bool chooseFont(QWidget* parent, QFont& font) = 0;
  virtual bool chooseColor(QWidget* parent, QColor& color) = 0;
  // Shows one of the program's own dialogs modally; returns its QDialog::DialogCode.
  virtual int exec(QDialog* dialog) = 0;
  virtual void beep() = 0;
};

// The application's title: the main window's caption, renewed with the connection state.
QString applicationTitle();
void setApplicationTitle(const QString& title);

Ui& ui();
// Installs another implementation (tests); nullptr brings back the desktop one. Not owned.
void setUi(Ui* ui);
// For runs with nobody at the screen (an image taken at start-up): boxes go to standard error
// and are answered as closing them would (Cancel, No, OK), dialogs are cancelled.
Ui& headlessUi();

// A failed operation: "Ошибка" box with an error icon, the operation's sentence (ending in a
// colon), CR LF, then the error's own text.
void showError(QWidget* parent, const QString& operation, const QString& message);
// The application's standard error box for errors no handler catches: the message, an OK
// button and a stop icon, captioned with the application's title.
void showException(QWidget* parent, const QString& message);

} // namespace platform
