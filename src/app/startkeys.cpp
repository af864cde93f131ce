#include "app/startkeys.h"

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/userkeys.h"
#include "platform/ui.h"

QStringList KeySections() {
  return {QStringLiteral("main"),   QStringLiteral("catalogue"), QStringLiteral("query"),   QStringLiteral("livequery"),
          QStringLiteral("tables"), QStringLiteral("viewer"),    QStringLiteral("compare"), QStringLiteral("history")};
}

void UseUserKeys(TMainForm& form, TUserKeys& keys) {
  keys.Apply(form.Commands());
  keys.Apply(form.CataloguePanel->Commands());
  form.EditShared.Keys = &keys;
  ReportKeyProblems(keys, &form);
}

void ReportKeyProblems(TUserKeys& keys, QWidget* parent) {
  const QStringList problems = keys.TakeProblems();
  if (problems.isEmpty()) return;
  const QString eol = QStringLiteral("\r\n");
  platform::ui().message(parent, QStringLiteral("Клавиши"),
                         QStringLiteral("Файл клавиш %1:").arg(keys.FileName()) + eol + problems.join(eol) + eol +
                             QStringLiteral("Эти строки не учтены."),
                         QMessageBox::Warning);
}
