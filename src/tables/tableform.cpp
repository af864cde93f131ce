/*
 * Builds the tables window: on the left of a splitter the name mask, the owner box, the tree
 * (TTableVT over a TTableTreeModel that reads the catalogue's TableList in place) and a status
 * line; on the right the data side, TTableData. When the tree's current row changes, the data side
 * gets the entry through FocusedRef, which copies it into the form's single m_ref; m_shown skips a
 * re-show when only the row moved. LoadTblList runs on each TablesLoaded, and ClearContent empties
 * everything and hides. The constructor's order matters: SetupTableVT uses the TableVT that
 * CreateControls made, and it makes the MenuTable that CreateCommands hands to the data side.
 */
#include "tables/tableform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include <map>

#include "catalogue/catalogue.h"
#include "catalogue/catalogueload.h"
#include "common/commands.h"
#include "common/statuspanels.h"
#include "tables/tabletreemodel.h"
#include "tables/tableview.h"

TTableForm::TTableForm(TCatalogueLoad& load, TConnectionService& connection, QWidget* parent)
    : QWidget(parent, Qt::Window), Catalogue(load.Catalogue) {
  setObjectName(QStringLiteral("TableForm"));
  setWindowTitle(QStringLiteral("Таблицы"));
  setMinimumWidth(700);
  resize(1200, 700);
  TableData = new TTableData(connection, this);
  TableData->setObjectName(QStringLiteral("TableData"));
  CreateControls();
  SetupTableVT();

  CreateCommands();

  // The data side's close request only hides the window; the form lives on for the next show.
  connect(TableData, &TTableData::CloseRequested, this, &QWidget::hide);
  connect(TableData, &TTableData::RunRequested, this, &TTableForm::RunRequested);
  connect(TableData, &TTableData::DefinitionShown, this, &TTableForm::DefinitionShown);
  // Made before the main window wires the load, so the list is shown before the window
  // enables its command.
  connect(&load, &TCatalogueLoad::TablesLoaded, this, &TTableForm::LoadTblList);
  ShowStatusBarInfo();
}

void TTableForm::CreateCommands() {
  // The window's keys, wherever the focus is inside it.
  auto command = [this](const char* name, QKeySequence key, std::function<void()> run) {
    TCommand c;
    c.name = name;
    c.key = key;
    c.run = std::move(run);
    // Keys fire from any child of this window (the tree, the mask or the data side) but not from
    // other windows.
    c.context = Qt::WidgetWithChildrenShortcut;
    c.in = this;
    return c;
  };
  std::vector<TCommand> all;
  all.push_back(command("actClose", QKeySequence(Qt::SHIFT | Qt::Key_Escape), [this] { hide(); }));
  all.push_back(command("actRefresh", QKeySequence(Qt::Key_F5), [this] { TableData->Refresh(); }));
  m_commands = new TCommandTable(this, QStringLiteral("tables"));
  m_commands->Add(std::move(all));
  // MenuTable comes from SetupTableVT, which must have run before this.
  TableData->AddCommands(*m_commands, MenuTable);
}

TCommandTable& TTableForm::Commands() { return *m_commands; }

TTableForm::~TTableForm() {
  // The list belongs to the catalogue, which may be gone before the widgets are.
  TableModel->Clear();
}

void TTableForm::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  layout->addWidget(Splitter);

  PanelList = new QWidget(Splitter);
  PanelList->setObjectName(QStringLiteral("PanelList"));
  PanelList->setMinimumWidth(603);
  auto* column = new QVBoxLayout(PanelList);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QWidget(PanelList);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 4);
  row->addWidget(new QLabel(QStringLiteral("Маска имени"), bar));
  edTableNameMask = new TMaskEdit(bar);
  edTableNameMask->setObjectName(QStringLiteral("edTableNameMask"));
  edTableNameMask->setToolTip(QStringLiteral("* - любая строка. ? - любой символ. Двойной клик - очистить "));
  row->addWidget(edTableNameMask, 1);
  row->addWidget(new QLabel(QStringLiteral("Владелец"), bar));
  cbOwner = new QComboBox(bar);
  cbOwner->setObjectName(QStringLiteral("cbOwner"));
  cbOwner->setMaxVisibleItems(40);
  cbOwner->setMinimumWidth(150);
  row->addWidget(cbOwner);
  column->addWidget(bar);

  TableVT = new TTableVT(this, PanelList);
  column->addWidget(TableVT, 1);

  StatusBar = new StatusPanels({300}, PanelList);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  column->addWidget(StatusBar);

  Splitter->addWidget(PanelList);
  Splitter->addWidget(TableData);
  // Only the data side (index 1) grows with the window; the list keeps its width.
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({603, 600});

  // Each keystroke re-filters; the double-click clear below also ends here through textChanged.
  connect(edTableNameMask, &QLineEdit::textChanged, this, &TTableForm::ApplyFilter);
  connect(edTableNameMask, &TMaskEdit::DoubleClicked, this, &TTableForm::edTableNameMaskDblClick);
  connect(cbOwner, &QComboBox::currentIndexChanged, this, [this] {
    // Filling and emptying the box is no choice of the user's.
    if (!cbOwner->signalsBlocked()) ApplyFilter();
  });
}

void TTableForm::SetupTableVT() {
  // The model holds a reference to the catalogue's list and shows no row until LoadTblList calls
  // Reset.
  TableModel = new TTableTreeModel(Catalogue.TableList, this);
  TableVT->setModel(TableModel);
  QHeaderView* header = TableVT->header();
  header->setStretchLastSection(false);
  header->setSectionsClickable(true);
  // One width per model column, in TTableTreeModel's order; the array must keep ColumnCount
  // entries.
  const int widths[] = {250, 90, 140, 100};
  for (int i = 0; i < TTableTreeModel::ColumnCount; ++i) header->resizeSection(i, widths[i]);
  // No sort column: enabling sorting next hands -1 to the model's sort, which keeps list order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  TableVT->setSortingEnabled(true);
  // After a click re-sorts the rows, the focused entry is brought back into view, centred.
  connect(header, &QHeaderView::sectionClicked, this,
          [this] { TableVT->scrollTo(TableVT->currentIndex(), QAbstractItemView::PositionAtCenter); });
  connect(TableVT->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TableVTChange(current); });

  MenuTable = new QMenu(this);
  MenuTable->setObjectName(QStringLiteral("MenuTable"));
  // The menu's items are set up for whatever entry has focus at the moment it opens, or for none
  // (null).
  connect(MenuTable, &QMenu::aboutToShow, this, [this] { TableData->SetMenuTable(FocusedRef()); });
  TableVT->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request gives a point in viewport coordinates, hence the mapping from the viewport, not
  // the tree.
  connect(TableVT, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { MenuTable->popup(TableVT->viewport()->mapToGlobal(p)); });
}

TTableInfo* TTableForm::FocusedTableInfo() const { return TableModel->Entry(TableVT->currentIndex()); }

// Returns the address of the form's one m_ref, which each call overwrites: a caller that keeps the
// pointer sees later entries' values.
const TTableRef* TTableForm::FocusedRef() {
  const TTableInfo* info = FocusedTableInfo();
  if (!info) return nullptr;
  m_ref.ObjectID = info->ObjectID;
  m_ref.Owner = info->Owner;
  m_ref.Name = info->Name;
  m_ref.IsView = info->IsView;
  return &m_ref;
}

// An index with no entry, such as after the model was cleared, leaves the data side as it is.
void TTableForm::TableVTChange(const QModelIndex& current) {
  const TTableInfo* info = TableModel->Entry(current);
  // Rows moving under a sort or a filter keep the same entry: its data stays.
  if (!info || info == m_shown) return;
  m_shown = info;
  TableData->ShowData(FocusedRef());
}

void TTableForm::LoadTblList() {
  // Owners compared without regard to case, kept sorted as the box keeps them.
  std::map<QString, QString> owners;
  // One item per folded owner, spelled as the first entry in list order has it: "Scott" then
  // "SCOTT" give the single item "Scott".
  for (const auto& e : Catalogue.TableList) owners.emplace(e->Owner.toCaseFolded(), e->Owner);
  // The refill emits no currentIndexChanged, so it runs no filter; the filter runs once below if a
  // mask is set.
  const QSignalBlocker quiet(cbOwner);
  cbOwner->clear();
  cbOwner->addItem(QStringLiteral("<Все>"));
  for (const auto& [folded, owner] : owners) cbOwner->addItem(owner);
  cbOwner->setCurrentIndex(0);
  TableModel->Reset();
  // A mask typed before the load still narrows the new list.
  if (!edTableNameMask->text().isEmpty()) ApplyFilter();
  ShowStatusBarInfo();
}

void TTableForm::ClearContent() {
  // Forgotten first, so the next focused entry is shown even if it sits at an address a former
  // entry had.
  m_shown = nullptr;
  TableData->Clear();
  TableModel->Clear();
  // Drops the title's sort arrow to match the list order that the next Reset brings.
  TableVT->header()->setSortIndicator(-1, Qt::AscendingOrder);
  {
    const QSignalBlocker quiet(cbOwner);
    cbOwner->clear();
  }
  ShowStatusBarInfo();
  hide();
}

void TTableForm::ShowStatusBarInfo() {
  // Shown rows against all entries, hidden ones included: 120 entries of which 7 pass the filter
  // give "Показано: 7 из 120".
  StatusBar->setPanelText(
      0, QStringLiteral("Показано: %1 из %2").arg(TableModel->rowCount()).arg(TableModel->EntryCount()));
}

void TTableForm::edTableNameMaskDblClick() { edTableNameMask->clear(); }

void TTableForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  edTableNameMask->setFocus();
}
