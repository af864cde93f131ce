// The main window's catalogue: loading it from the connected database, emptying it, the
// refresh that keeps the focused entry, and the lookup of what an entry calls.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>

#include <optional>

#include "app/mainform.h"
#include "catalogue/catalogueread.h"
#include "catalogue/prctreemodel.h"
#include "common/statuspanels.h"
#include "connection/connectform.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

namespace {

// Esc anywhere in the main window stops a load. The window is frozen meanwhile, and the
// control that had the focus may have passed it to the docked editor, which would keep the
// key for itself.
class EscapeWatcher : public QObject {
public:
  explicit EscapeWatcher(TMainForm* form) : m_form(form) { qApp->installEventFilter(this); }
  ~EscapeWatcher() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_form) return false;
    m_form->FStopLoading = true;
    return true;
  }

private:
  TMainForm* m_form;
};

} // namespace

void TMainForm::LoadObjList() {
  if (!CheckConnect()) return;
  ClearContent();
  std::optional<platform::CursorGuard> wait(std::in_place, platform::CursorGuard::Sql);
  FStopLoading = false;
  MainStatusBar->setPanelText(1, QStringLiteral("Получение списка объектов из БД..."));
  MainStatusBar->repaint();

  db::CatalogueKinds kinds;
  kinds.procedures = ConnectForm->chLoadPrc->isChecked();
  kinds.functions = ConnectForm->chLoadFun->isChecked();
  kinds.system = ConnectForm->chLoadSys->isChecked();
  // "Таблицы" and "Представления" (chLoadTable, chLoadView) are the tables window's to load.

  auto fail = [&](auto showBox) {
    ClearContent();
    FreezeForm(false);
    wait.reset();
    showBox();
  };
  try {
    if (kinds.procedures || kinds.functions) {
      EscapeWatcher escape(this);
      FreezeForm(true);
      catalogue::LoadHooks hooks;
      hooks.stopRequested = [this] { return FStopLoading; };
      hooks.every200 = [this](qsizetype count) {
        MainStatusBar->setPanelText(1, QStringLiteral("Загружено объектов: %1").arg(count));
        QApplication::processEvents();
      };
      catalogue::ReadEntries(DB, kinds, PrcList, PrcDict, hooks);
      cbOwner->addItem(QStringLiteral("<Все>"));
      cbOwner->setCurrentIndex(0);
      cbOwner->addItems(catalogue::ReadOwners(DB, kinds));
      SetComboWidth(cbOwner);
      FreezeForm(false);
    }
    // The tables window loads its list here when tables or views are chosen (once for both).

    PrcModel->Reset(!DB.dialect().dependenciesQuery().isEmpty());
    if (!PrcList.empty()) FocusNode(PrcModel->index(0, 0));
    // The name-completion popup sizes its procedure and table lists here.
    ShowStatusBarInfo();
    // The tables window shows itself here when it holds tables and the tree holds none.
    if (!PrcList.empty())
      cbPrcName->setFocus();
    else
      EditForm->SynEdit->setFocus();
  } catch (const EStopOperation&) {
    fail([this] {
      platform::ui().message(this, QStringLiteral("Загрузка"), QStringLiteral("Загрузка прервана пользователем."),
                             QMessageBox::Information);
    });
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    fail([&] { platform::showError(this, QStringLiteral("Ошибка при загрузке объектов базы данных:"), message); });
  }
  FreezeForm(false);
}

void TMainForm::ClearContent() {
  PrcModel->Clear();
  ShowDefinition(nullptr);
  SetSelCount(0);
  PrcVT->header()->setSortIndicator(-1, Qt::AscendingOrder);
  PrcDict.clear();
  PrcList.clear();
  // The result panel of the first query window closes here.
  edFile->hide();
  cbOwner->clear();
  ResetFilter();
  // The tables window empties its tree, list and owner box here and closes.
  actShowTables->setEnabled(false);
  // The name-completion popup empties both of its lists here.
  ShowStatusBarInfo();
}

void TMainForm::actRefreshExecute() {
  const TPrcInfo* focused = FocusedPrcInfo();
  const QString key = focused ? focused->GetKey() : QString();
  LoadObjList();
  if (key.isEmpty() || PrcList.empty()) return;
  // Hidden rows count too: the entry is found even where a filter hides it.
  for (int row = 0; row < PrcModel->rowCount(); ++row) {
    const QModelIndex index = PrcModel->index(row, 0);
    if (PrcModel->Entry(index)->GetKey() != key) continue;
    FocusNode(index);
    PrcVT->scrollTo(index, QAbstractItemView::PositionAtCenter);
    PrcVT->setFocus();
    return;
  }
}

void TMainForm::FindSubPrcs(TPrcInfo* info) {
  if (!CheckConnect()) return;
  QString error;
  {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    try {
      catalogue::ReadDependencies(DB, *info, PrcDict);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
  }
  if (!error.isEmpty()) platform::showException(this, error);
}
