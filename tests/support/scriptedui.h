#pragma once
// Answers the program's boxes and dialogs from a script and records what was shown, so GUI
// tests never sit in a modal loop. Installed for its lifetime.
#include <QList>
#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/ui.h"

class ScriptedUi : public platform::Ui {
public:
  struct Box {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };

  ScriptedUi();
  ~ScriptedUi() override;

  // What the user answers, in order; a box with no answer left gets its escape button
  // (No, Cancel, or OK).
  QList<QMessageBox::StandardButton> answers;
  QList<std::optional<QString>> inputs;
  QStringList fileNames;
  // Plays the user in one of the program's dialogs; its return value is the dialog's result.
  // Without it a dialog is rejected at once.
  std::function<int(QDialog*)> onDialog;

  QList<Box> boxes;
  int beeps = 0;
  int dialogs = 0;

  QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

  QMessageBox::StandardButton message(QWidget*, const QString& caption, const QString& text, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override;
  std::optional<QString> input(QWidget*, const QString& caption, const QString& prompt, const QString& value) override;
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override;
  // The next of fileNames with the default suffix added, as the dialog adds it.
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString& suffix) override;
  bool chooseFont(QWidget*, QFont&) override { return false; }
  bool chooseColor(QWidget*, QColor&) override { return false; }
  int exec(QDialog* dialog) override;
  void beep() override { ++beeps; }
};
