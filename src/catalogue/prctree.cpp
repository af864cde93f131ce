// The object tree PrcVT of the main window: its look, the model over the catalogue, what a
// focus change does, the full expansion of a call tree and collapsing everything.
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>

#include <algorithm>

#include "app/mainform.h"
#include "catalogue/prctreemodel.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/ui.h"

namespace {

// The selection is blue with white text while the tree has the keyboard focus, grey
// otherwise, whether or not the window is the active one.
void ShowFocus(QTreeView* vt, bool focused) {
  QPalette pal = vt->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Highlight, focused ? QColor(0x33, 0x66, 0xCC) : QColor(0xA0, 0xA0, 0xA0));
    pal.setColor(group, QPalette::HighlightedText, focused ? Qt::white : Qt::black);
  }
  vt->setPalette(pal);
}

// What the tree does beyond a plain view: the focus look, and the keys that open something
// rather than move in it.
class PrcVTEvents : public QObject {
public:
  PrcVTEvents(QTreeView* tree, TMainForm* form) : QObject(tree), m_form(form) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The tree loses the focus also while the window is being destroyed: only the tree
    // itself is touched then.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      ShowFocus(static_cast<QTreeView*>(watched), event->type() == QEvent::FocusIn);
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      m_form->mnNewEditClick();
      return true;
    }
    return false;
  }

private:
  TMainForm* m_form;
};

constexpr int kExpandLimit = 100;

// Expands node and, depth first, its children, each entry once: an entry met again (called
// from several places, or calling itself) stays collapsed there, which also ends cycles.
void ExpandNode(QTreeView* vt, TPrcTreeModel* model, const QModelIndex& node, std::vector<TPrcInfo*>& visited,
                bool& stop) {
  TPrcInfo* entry = model->Entry(node);
  if (stop || std::find(visited.begin(), visited.end(), entry) != visited.end()) return;
  // The view defers its own fetching to its next layout; the children are needed now.
  if (model->canFetchMore(node)) model->fetchMore(node);
  // A node known to have no children counts as expanded but shows nothing to expand.
  if (model->hasChildren(node)) vt->expand(node);
  visited.push_back(entry);
  stop = visited.size() == kExpandLimit;
  for (int row = 0; row < model->rowCount(node); ++row) ExpandNode(vt, model, model->index(row, 0, node), visited, stop);
}

} // namespace

void TMainForm::SetupPrcVT() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  PrcVT->setFont(font);
  PrcModel = new TPrcTreeModel(PrcList, this);
  PrcModel->setFont(font);
  PrcModel->FindSubPrcs = [this](TPrcInfo* info) { FindSubPrcs(info); };
  PrcVT->setModel(PrcModel);
  PrcVT->setItemDelegate(new TPrcTreeDelegate(PrcVT));
  PrcVT->setUniformRowHeights(true);
  PrcVT->setSelectionMode(QAbstractItemView::SingleSelection);
  PrcVT->setSelectionBehavior(QAbstractItemView::SelectRows);
  PrcVT->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PrcVT->setAllColumnsShowFocus(true);

  QPalette pal = PrcVT->palette();
  pal.setColor(QPalette::Base, Qt::white);
  PrcVT->setPalette(pal);
  ShowFocus(PrcVT, false);

  QHeaderView* header = PrcVT->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  const int widths[] = {200, 65, 120, 120};
  for (int i = 0; i < TPrcTreeModel::ColumnCount; ++i) header->resizeSection(i, widths[i]);
  header->setSortIndicator(-1, Qt::AscendingOrder);
  PrcVT->setSortingEnabled(true);
  // The view has sorted by the time the click is reported.
  connect(header, &QHeaderView::sectionClicked, this,
          [this] { PrcVT->scrollTo(PrcVT->currentIndex(), QAbstractItemView::PositionAtCenter); });

  connect(PrcVT->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            // The caret line of the entry being left is where the preview returns to it.
            if (TPrcInfo* left = PrcModel->Entry(previous); left && EditForm) {
              left->Line = EditForm->SynEdit->CaretLine() + 1;
            }
            ShowDefinition(PrcModel->Entry(current));
          });
  PrcVT->installEventFilter(new PrcVTEvents(PrcVT, this));

  connect(mnNewEdit, &QAction::triggered, this, &TMainForm::mnNewEditClick);
  connect(mnReloadInfo, &QAction::triggered, this, &TMainForm::mnReloadInfoClick);
  connect(mnExpand, &QAction::triggered, this, &TMainForm::mnExpandClick);
  connect(mnCollapseAll, &QAction::triggered, this, &TMainForm::mnCollapseAllClick);
  connect(actRefresh, &QAction::triggered, this, &TMainForm::actRefreshExecute);
  connect(actOpen, &QAction::triggered, this, &TMainForm::actOpenExecute);
  connect(actSave, &QAction::triggered, this, &TMainForm::actSaveExecute);
}

TPrcInfo* TMainForm::FocusedPrcInfo() const { return PrcModel ? PrcModel->Entry(PrcVT->currentIndex()) : nullptr; }

void TMainForm::FocusNode(const QModelIndex& index) {
  PrcVT->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TMainForm::PrcInfoChanged(TPrcInfo* info) { PrcModel->PrcInfoChanged(info); }

void TMainForm::mnExpandClick() {
  const QModelIndex focused = PrcVT->currentIndex();
  if (!focused.isValid()) return;
  std::vector<TPrcInfo*> visited;
  bool stop = false;
  ExpandNode(PrcVT, PrcModel, focused.siblingAtColumn(0), visited, stop);
  if (stop)
    platform::ui().message(this, platform::applicationTitle(), QStringLiteral("Показаны первые 100 узлов дерева."),
                           QMessageBox::NoIcon);
}

void TMainForm::mnCollapseAllClick() { PrcVT->collapseAll(); }
