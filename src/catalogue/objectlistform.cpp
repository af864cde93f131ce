// The main window's side of the object list file: the Save and Open actions, with the
// progress, the frozen window and the owners list that the file gives.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeView>

#include <optional>

#include "app/mainform.h"
#include "catalogue/objectlist.h"
#include "catalogue/prctreemodel.h"
#include "common/statuspanels.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

namespace {

const QString& dblFilter() {
  static const QString filter = QStringLiteral("Список объектов БД (*.dbl);;Все файлы (*.*)");
  return filter;
}

} // namespace

void TMainForm::actSaveExecute() {
  const QString fileName = platform::ui().saveFileName(this, QString(), QString(), dblFilter(), QStringLiteral("dbl"));
  if (fileName.isEmpty()) return;
  try {
    SavePrcList(fileName);
  } catch (const std::exception& e) {
    platform::showException(this, QString::fromUtf8(e.what()));
  }
}

void TMainForm::actOpenExecute() {
  const QString fileName = platform::ui().openFileName(this, QString(), QString(), dblFilter());
  if (!fileName.isEmpty()) LoadFromFile(fileName);
}

void TMainForm::SavePrcList(const QString& FileName) {
  platform::CursorGuard wait;
  FreezeForm(true);
  struct Restore {
    TMainForm* form;
    ~Restore() {
      form->ShowStatusBarInfo();
      form->FreezeForm(false);
    }
  } restore{this};
  // What the tree shows, in its order: rows hidden by the filter and callees stay out.
  std::vector<const TPrcInfo*> shown;
  for (int row = 0; row < PrcModel->rowCount(); ++row)
    if (!PrcVT->isRowHidden(row, QModelIndex())) shown.push_back(PrcModel->Entry(PrcModel->index(row, 0)));
  objectlist::Save(FileName, shown, [this](qsizetype count) {
    MainStatusBar->setPanelText(1, QStringLiteral("Записано объектов: %1").arg(count));
    QApplication::processEvents();
  });
}

bool TMainForm::LoadFromFile(const QString& FileName) {
  std::optional<platform::CursorGuard> wait(std::in_place);
  ClearContent();
  edFile->setText(QFileInfo(FileName).absoluteFilePath());
  edFile->show();
  MainStatusBar->setPanelText(1, QStringLiteral("Загрузка из файла..."));
  MainStatusBar->repaint();
  FreezeForm(true);
  try {
    objectlist::Load(FileName, PrcList, PrcDict, [this](qsizetype count) {
      MainStatusBar->setPanelText(1, QStringLiteral("Загружено объектов: %1").arg(count));
      QApplication::processEvents();
    });
  } catch (const std::exception& e) {
    ClearContent();
    FreezeForm(false);
    wait.reset();
    platform::showError(this, QStringLiteral("Ошибка при загрузке файла:"), QString::fromUtf8(e.what()));
    return false;
  }
  cbOwner->addItem(QStringLiteral("<Все>"));
  cbOwner->addItems(objectlist::DistinctOwners(PrcList));
  cbOwner->setCurrentIndex(0);
  SetComboWidth(cbOwner);
  // A file knows nothing of what its objects call: no expand buttons.
  PrcModel->Reset(false);
  if (!PrcList.empty()) FocusNode(PrcModel->index(0, 0));
  ShowStatusBarInfo();
  FreezeForm(false);
  cbPrcName->setFocus();
  return true;
}
