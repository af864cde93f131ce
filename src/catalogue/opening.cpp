#include "catalogue/opening.h"

#include <stdexcept>

#include "app/mainform.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

void ShowDefinitionIn(TEditForm* form, const TPrcInfo* info) {
  // A newly shown entry never sits above the results of an earlier query.
  form->ShowPanel(false);
  form->SynEdit->setUpdatesEnabled(false);
  form->SynEdit->SetUtf8Text(info ? info->Definition.toUtf8() : QByteArray());
  if (info && MainForm && MainForm->DB.dialect().definitionNeedsAlter()) form->CreateToAlter();
  form->SynEdit->setUpdatesEnabled(true);
  form->ShowStatusBarInfo();
  form->MakeCaption();
}

void TMainForm::ShowDefinition(TPrcInfo* info) {
  ShowDefinitionIn(EditForm, info);
  // The caret line the entry had when the tree's focus last left it (kept by the tree).
  if (info && info->Line != 0) EditForm->SynEdit->CaretToLineCentred(info->Line - 1);
}

void TMainForm::mnNewEditClick() {
  TPrcInfo* info = FocusedPrcInfo();
  if (!info) return;
  auto* form = new TEditForm(this);
  ShowDefinitionIn(form, info);
  form->show();
}

void TMainForm::mnReloadInfoClick() {
  TPrcInfo* info = FocusedPrcInfo();
  if (!info || !CheckConnect()) return;
  try {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    const auto rows = DB.query(DB.dialect().reloadObjectQuery(info->Owner, info->Name));
    if (rows.isEmpty() || rows.first().size() < 3) throw std::runtime_error("Объект не обнаружен.");
    const auto& row = rows.first();
    // The entry changes only once the whole row was read.
    const double created = row[0].isNull() ? 0 : row[0].toOleDate();
    const double modified = row[1].isNull() ? 0 : row[1].toOleDate();
    info->Definition = row[2].toString();
    info->CreateDate = created;
    info->ModifyDate = modified;
  } catch (const std::exception& e) {
    platform::showError(this, QStringLiteral("Ошибка при обновлении объекта:"), QString::fromUtf8(e.what()));
    return;
  }
  info->Line = 0;
  PrcInfoChanged(info);
  ShowDefinition(info);
}
