#include "app/startkeys.h"

#include <QTimer>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/userkeys.h"
#include "editor/editform.h"
#include "platform/ui.h"
#include "tables/tableform.h"
#include "viewer/viewcellform.h"

QStringList KeySections() {
  return {QStringLiteral("main"),   QStringLiteral("catalogue"), QStringLiteral("query"),   QStringLiteral("livequery"),
          QStringLiteral("tables"), QStringLiteral("viewer"),    QStringLiteral("compare"), QStringLiteral("history")};
}

void UseUserKeys(TMainForm& form, TUserKeys& keys) {
  keys.Apply(form.Commands());
  keys.Apply(form.CataloguePanel->Commands());
  keys.Apply(form.EditForm->Commands());
  keys.Apply(form.TableForm->Commands());
  keys.Apply(form.ViewCellForm->Commands());
  form.EditShared.Keys = &keys;
  ReportKeyProblems(keys, &form);
  // The lines of a window made later (the history, a comparison, a live query) are checked as
  // it is made; what they lack is told once the window is up, not from inside its making.
  keys.OnProblems([&keys, &form] { QTimer::singleShot(0, &form, [&keys, &form] { ReportKeyProblems(keys, &form); }); });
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
