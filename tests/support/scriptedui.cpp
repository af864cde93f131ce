/*
 * Takes the place of the program's user interface for as long as the object lives. Message, input
 * and file-name requests take the next scripted answer from their lists, and modal dialogs go to
 * onDialog. Boxes and counters record what was asked.
 */
#include "scriptedui.h"

#include <QDialog>
#include <QFileInfo>

ScriptedUi::ScriptedUi() { platform::setUi(this); }
ScriptedUi::~ScriptedUi() { platform::setUi(nullptr); }

QMessageBox::StandardButton ScriptedUi::message(QWidget*, const QString& caption, const QString& text,
                                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton) {
  boxes.append({caption, text, icon, buttons});
  if (!answers.isEmpty()) return answers.takeFirst();
  // With no scripted answer left, the first of No, Cancel, Ok found among the box's buttons is
  // returned: Yes|No gives No, and Ok alone gives Ok.
  for (auto b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
    if (buttons.testFlag(b)) return b;
  return QMessageBox::NoButton;
}

std::optional<QString> ScriptedUi::input(QWidget*, const QString& caption, const QString& prompt, const QString&) {
  boxes.append({caption, prompt, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel});
  return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
}

QString ScriptedUi::openFileName(QWidget*, const QString&, const QString&, const QString&) {
  return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedUi::saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString& suffix) {
  if (fileNames.isEmpty()) return QString();
  const QString name = fileNames.takeFirst();
  // An empty name passes through unchanged. "out" with suffix "xlsx" gives "out.xlsx", while
  // "out.csv" keeps its own suffix.
  return name.isEmpty() || !QFileInfo(name).suffix().isEmpty() ? name : name + '.' + suffix;
}

int ScriptedUi::exec(QDialog* dialog) {
  // Counted before the check, so a dialog rejected for lack of onDialog still counts.
  ++dialogs;
  if (!onDialog) return QDialog::Rejected;
  return onDialog(dialog);
}
