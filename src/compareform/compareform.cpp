/*
 * A window that compares two lists of database objects, side A (before) and side B (after): it
 * builds the comparison of the two sides under the checked options, lists its rows in a sortable,
 * filterable list and shows the current row's two sources in a diff view. The controls are made
 * first, then the filter bar and commands that attach to them, then the comparison. Each option
 * change saves the options and recomputes the whole comparison. The model holds a pointer to
 * m_comparison, so that pointer is taken away before the comparison is replaced and before the
 * window goes. m_shownKey remembers whose sources are on screen, so a recompare can show them
 * again or clear them.
 */
#include "compareform/compareform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "catalogue/prctreemodel.h"
#include "common/commands.h"
#include "common/statuspanels.h"
#include "compare/objectdiff.h"
#include "compareform/comparemodel.h"
#include "compareform/diffview.h"
#include "editor/synedit.h"
#include "results/excelopen.h"
#include "results/heldset.h"

namespace {

// A command of the window, its hint naming its key.
TCommand command(const char* name, const QString& caption, const QKeySequence& key, std::function<void()> run,
                 QWidget* in = nullptr, Qt::ShortcutContext context = Qt::WindowShortcut) {
  TCommand c;
  c.name = name;
  c.caption = caption;
  c.hint = QStringLiteral("%1 (%2)").arg(caption, KeyText(key));
  c.key = key;
  c.run = std::move(run);
  c.in = in;
  c.context = context;
  return c;
}

} // namespace

TCompareForm::TCompareForm(std::unique_ptr<TCompareSide> a, std::unique_ptr<TCompareSide> b, QWidget* parent)
    : QMainWindow(parent), m_a(std::move(a)), m_b(std::move(b)) {
  setObjectName(QStringLiteral("CompareForm"));
  setWindowFlags(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Сравнение списков"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  resize(1100, 760);
  // The order matters: CreateActions inserts the filter bar into the layout made here and binds
  // commands to CompareVT and DiffView, and Recompare reads Options() from the actions
  // CreateActions makes.
  CreateControls();
  CreateActions();
  ShowSides();
  Recompare();
}

void TCompareForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window opens with the keyboard in its list.
  if (!m_shown) CompareVT->setFocus();
  // Set after the check, so only the first show moves the focus; later shows leave it where the
  // user put it.
  m_shown = true;
}

TCompareForm::~TCompareForm() {
  // The list reads the comparison, which goes with this window's members.
  Model->SetComparison(nullptr);
}

void TCompareForm::CreateControls() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(4, 4, 4, 0);
  column->setSpacing(4);
  lbSides = new QLabel(central);
  lbSides->setObjectName(QStringLiteral("lbSides"));
  lbSides->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(lbSides);
  lbWarning = new QLabel(central);
  lbWarning->setObjectName(QStringLiteral("lbWarning"));
  QPalette red = lbWarning->palette();
  red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  lbWarning->setPalette(red);
  lbWarning->setWordWrap(true);
  lbWarning->hide();
  column->addWidget(lbWarning);

  Splitter = new QSplitter(Qt::Vertical, central);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  CompareVT = new QTreeView(Splitter);
  CompareVT->setObjectName(QStringLiteral("CompareVT"));
  CompareVT->setRootIsDecorated(false);
  CompareVT->setUniformRowHeights(true);
  CompareVT->setAllColumnsShowFocus(true);
  CompareVT->setSortingEnabled(true);
  // With sorting on but no sort column, the rows keep the model's order until the user clicks a
  // header.
  CompareVT->header()->setSortIndicator(-1, Qt::AscendingOrder);
  Model = new TCompareModel(this);
  CompareVT->setModel(Model);
  CompareVT->header()->resizeSection(TCompareModel::ColKind, 90);
  CompareVT->header()->resizeSection(TCompareModel::ColOwner, 110);
  CompareVT->header()->resizeSection(TCompareModel::ColName, 330);
  CompareVT->header()->resizeSection(TCompareModel::ColDateA, 130);
  DiffView = new TDiffView(Splitter);
  Splitter->addWidget(CompareVT);
  Splitter->addWidget(DiffView);
  // The starting pixel heights: 220 for the list above, 540 for the sources below.
  Splitter->setSizes({220, 540});
  column->addWidget(Splitter, 1);
  setCentralWidget(central);

  // Panels 0 to 3 hold the four counts ShowCounts writes; panel 4 holds the diff view's status
  // text or the note that the lists match.
  StatusBar = new StatusPanels({110, 110, 110, 130, 0}, this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);
  connect(DiffView, &TDiffView::StatusText, this, [this](const QString& text) { StatusBar->setPanelText(4, text); });
  connect(CompareVT, &QTreeView::doubleClicked, this, &TCompareForm::ShowDiffOfCurrent);
}

void TCompareForm::CreateActions() {
  // The list's filter, in a row of its own above it.
  auto* filter = new QWidget(centralWidget());
  filter->setObjectName(QStringLiteral("FilterBar"));
  auto* row = new QHBoxLayout(filter);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(QStringLiteral("Показать"), filter));
  cbKind = new QComboBox(filter);
  cbKind->setObjectName(QStringLiteral("cbKind"));
  cbKind->addItems({QStringLiteral("Все различия"), QStringLiteral("Добавленные"), QStringLiteral("Удалённые"),
                    QStringLiteral("Изменённые")});
  row->addWidget(cbKind);
  row->addSpacing(12);
  row->addWidget(new QLabel(QStringLiteral("Имя"), filter));
  edName = new QLineEdit(filter);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setPlaceholderText(QStringLiteral("часть имени (Ctrl+F)"));
  edName->setClearButtonEnabled(true);
  edName->setFixedWidth(260);
  row->addWidget(edName);
  row->addStretch(1);
  // Index 2 puts the filter bar after lbSides and lbWarning, which CreateControls added as items 0
  // and 1, and above the splitter.
  static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(2, filter);
  connect(cbKind, &QComboBox::currentIndexChanged, this, [this](int index) {
    Model->SetShow(TCompareModel::Show(index));
    // After the filter changes, the first remaining row becomes current so the keys keep working
    // in the list; with no rows nothing is made current.
    if (Model->rowCount() > 0) CompareVT->setCurrentIndex(Model->index(0, 0));
  });
  connect(edName, &QLineEdit::textChanged, this, [this](const QString& text) {
    Model->SetNamePart(text);
    if (Model->rowCount() > 0) CompareVT->setCurrentIndex(Model->index(0, 0));
  });
  // From the name box the list is one key away.
  connect(edName, &QLineEdit::returnPressed, CompareVT, qOverload<>(&QWidget::setFocus));

  auto option = [this](const char* name, const QString& caption, int digit) {
    // Key_0 + digit gives that digit's key, so digit 1 makes Alt+1. The command saves the options
    // read from the three actions, then rebuilds the comparison with them.
    TCommand c = command(name, caption, QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + digit)), [this] {
      Options().Save();
      Recompare();
    });
    c.checkable = true;
    return c;
  };
  std::vector<TCommand> all;
  all.push_back(option("actIgnoreSpace", QStringLiteral("Без учёта пробелов"), 1));
  all.push_back(option("actIgnoreEol", QStringLiteral("Без учёта концов строк"), 2));
  all.push_back(option("actIgnoreHeader", QStringLiteral("Без учёта регистра и скобок в заголовке"), 3));
  all.push_back(command(
      "actShowDiff", QStringLiteral("Показать различия"), QKeySequence(Qt::Key_Return), [this] { ShowDiffOfCurrent(); },
      CompareVT, Qt::WidgetShortcut));
  // Keypad Enter does the same as Return, both only while the list has the focus.
  all.back().moreKeys = {QKeySequence(Qt::Key_Enter)};
  all.push_back(command(
      "actCopyList", QStringLiteral("Копировать список"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyList(); },
      CompareVT, Qt::WidgetShortcut));
  all.push_back(command("actNextChange", QStringLiteral("Следующее различие"), QKeySequence(Qt::ALT | Qt::Key_Down),
                        [this] { WalkChanges(true); }));
  all.push_back(command("actPrevChange", QStringLiteral("Предыдущее различие"), QKeySequence(Qt::ALT | Qt::Key_Up),
                        [this] { WalkChanges(false); }));
  // F6 and Escape act only while the focus is in the diff view or one of its children, so Escape
  // in the list or the name box is left to them.
  all.push_back(command(
      "actOtherSide", QStringLiteral("Другая сторона"), QKeySequence(Qt::Key_F6), [this] { DiffView->SwitchSide(); },
      DiffView, Qt::WidgetWithChildrenShortcut));
  all.push_back(command(
      "actToList", QStringLiteral("Вернуться к списку"), QKeySequence(Qt::Key_Escape),
      [this] { CompareVT->setFocus(); }, DiffView, Qt::WidgetWithChildrenShortcut));
  all.push_back(command("actFindName", QStringLiteral("Поиск по имени"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    edName->setFocus();
    edName->selectAll();
  }));
  all.push_back(command("actExportToExcel", QStringLiteral("Выгрузить в Excel"), QKeySequence(Qt::SHIFT | Qt::Key_F4),
                        [this] { ExportToExcel(); }));
  all.push_back(command("actClose", QStringLiteral("Закрыть окно"), QKeySequence(Qt::SHIFT | Qt::Key_Escape),
                        [this] { close(); }));
  m_commands = new TCommandTable(this, QStringLiteral("compare"));
  m_commands->Add(std::move(all));

  const TCompareOptions saved = TCompareOptions::FromSettings();
  // The saved options set the starting check marks; from here on Options() reads them from the
  // actions alone.
  m_commands->Action(u"actIgnoreSpace")->setChecked(saved.IgnoreSpace);
  m_commands->Action(u"actIgnoreEol")->setChecked(saved.IgnoreEol);
  m_commands->Action(u"actIgnoreHeader")->setChecked(saved.IgnoreHeaderName);
  for (QAction* a : m_commands->Actions()) {
    // The window's status bar shows the hint of the tool bar button under the mouse, with the
    // key the user gave the command.
    a->setStatusTip(a->toolTip());
    connect(a, &QAction::changed, a, [a] { a->setStatusTip(a->toolTip()); });
  }

  auto* bar = addToolBar(QStringLiteral("ToolBar"));
  bar->setObjectName(QStringLiteral("ToolBar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const char16_t* name : {u"actIgnoreSpace", u"actIgnoreEol", u"actIgnoreHeader"})
    bar->addAction(m_commands->Action(name));
  bar->addSeparator();
  for (const char16_t* name : {u"actPrevChange", u"actNextChange", u"actCopyList", u"actExportToExcel"})
    bar->addAction(m_commands->Action(name));
}

TCommandTable& TCompareForm::Commands() { return *m_commands; }

void TCompareForm::WalkChanges(bool forward) {
  // The first Alt+Up or Alt+Down outside the diff view only opens the current row's sources,
  // whichever the direction; ShowDiffOfCurrent moves the focus into the view, so the next press
  // steps between changes.
  if (!DiffView->isAncestorOf(QApplication::focusWidget())) ShowDiffOfCurrent();
  else if (forward)
    DiffView->NextChange();
  else
    DiffView->PreviousChange();
}

TCompareOptions TCompareForm::Options() const {
  TCompareOptions o;
  o.IgnoreSpace = m_commands->Action(u"actIgnoreSpace")->isChecked();
  o.IgnoreEol = m_commands->Action(u"actIgnoreEol")->isChecked();
  o.IgnoreHeaderName = m_commands->Action(u"actIgnoreHeader")->isChecked();
  return o;
}

void TCompareForm::SetLook(const QFont& font, const QColor& paper) { DiffView->SetLook(font, paper); }

void TCompareForm::ShowSides() {
  lbSides->setText(QStringLiteral("A (было): %1\nB (стало): %2").arg(m_a->Caption, m_b->Caption));
}

QString TCompareForm::CurrentKey() const {
  const QModelIndex current = CompareVT->currentIndex();
  // Empty when the list has no current row, for example when the filter leaves no rows.
  return current.isValid() ? Model->Row(current.row()).Any().GetKey() : QString();
}

void TCompareForm::FocusKey(const QString& key) {
  // An empty key or one not in the list falls back to the first row; an empty list leaves nothing
  // current.
  const int row = key.isEmpty() ? -1 : Model->Find(key);
  if (row >= 0) CompareVT->setCurrentIndex(Model->index(row, 0));
  else if (Model->rowCount() > 0)
    CompareVT->setCurrentIndex(Model->index(0, 0));
}

void TCompareForm::Recompare() {
  // Taken before the model is detached, since reading the current row needs the comparison still
  // in place.
  const QString key = CurrentKey();
  // The model is detached before m_comparison is assigned, so it never reads a comparison being
  // replaced.
  Model->SetComparison(nullptr);
  m_comparison = CompareLists(*m_a, *m_b, Options());
  Model->SetComparison(&m_comparison);
  FocusKey(key);
  ShowCounts();
  QStringList doubts;
  // Both warnings can show at once, joined by a blank into one red line.
  if (m_comparison.DialectsDiffer)
    doubts << QStringLiteral("Внимание: списки разных серверов (%1 и %2).")
                  .arg(DialectName(*m_a->Dialect), DialectName(*m_b->Dialect));
  if (m_comparison.FewInCommon)
    doubts << QStringLiteral("Внимание: общих объектов всего %1, списки, похоже, из разных баз данных.")
                  .arg(m_comparison.Common());
  lbWarning->setText(doubts.join(QLatin1Char(' ')));
  lbWarning->setVisible(!doubts.isEmpty());
  // The sources shown follow the new options; an object that no longer differs goes.
  if (!m_shownKey.isEmpty()) {
    const bool focused = DiffView->isAncestorOf(QApplication::focusWidget());
    const int row = Model->Find(m_shownKey);
    // The row is used only when its key is the very key shown; otherwise the sources on screen
    // belong to an object that no longer differs, and they are cleared.
    if (row >= 0 && Model->Row(row).Any().GetKey() == m_shownKey) {
      CompareVT->setCurrentIndex(Model->index(row, 0));
      ShowDiffOfCurrent();
      // ShowDiffOfCurrent moves the focus into the diff view; a user who was in the list gets the
      // focus back there.
      if (!focused) CompareVT->setFocus();
    } else {
      DiffView->Clear();
      m_shownKey.clear();
      StatusBar->setPanelText(4, QString());
    }
  }
}

void TCompareForm::ShowCounts() {
  StatusBar->setPanelText(0, QStringLiteral("Добавлено: %1").arg(m_comparison.Added));
  StatusBar->setPanelText(1, QStringLiteral("Удалено: %1").arg(m_comparison.Removed));
  StatusBar->setPanelText(2, QStringLiteral("Изменено: %1").arg(m_comparison.Changed));
  StatusBar->setPanelText(3, QStringLiteral("Без изменений: %1").arg(m_comparison.Unchanged));
  // Panel 4 is written only when there are no rows; otherwise it keeps whatever the diff view last
  // put there.
  if (m_comparison.Rows.empty()) StatusBar->setPanelText(4, QStringLiteral("Списки совпадают"));
}

void TCompareForm::ShowDiffOfCurrent() {
  const QModelIndex current = CompareVT->currentIndex();
  if (!current.isValid()) return;
  const TCompareRow& row = Model->Row(current.row());
  // Left or Right is null for an object that exists on one side only, and the caption then says
  // so. The date shown is the modify date, or the create date when the modify date is 0.
  auto caption = [](const char* side, const TPrcInfo* e) {
    if (!e) return QStringLiteral("%1: нет объекта").arg(QLatin1String(side));
    const QString date = TPrcTreeModel::DateText(e->ModifyDate != 0 ? e->ModifyDate : e->CreateDate);
    return QStringLiteral("%1: %2%3").arg(QLatin1String(side), e->GetKey(), date.isEmpty() ? QString() : "   " + date);
  };
  auto diff = std::make_unique<TObjectDiff>(row.Left ? &row.Left->Definition : nullptr,
                                            row.Right ? &row.Right->Definition : nullptr, Options());
  // The note on binary content goes only into A's caption.
  const QString binary = diff->LooksBinary() ? QStringLiteral("   (похоже на двоичные данные)") : QString();
  // Remembered so that Recompare can show this object again under new options.
  m_shownKey = row.Any().GetKey();
  DiffView->ShowDiff(std::move(diff), caption("A", row.Left) + binary, caption("B", row.Right));
  DiffView->ActiveSide()->setFocus();
}

void TCompareForm::CopyList() { QGuiApplication::clipboard()->setText(Model->Text()); }

void TCompareForm::ExportToExcel() {
  // The list as the user sees it, its columns as text, a date column as dates.
  THeldSet set;
  // Each column takes its header as the caption; the two date columns get one type code and all
  // the others another.
  for (int c = 0; c < TCompareModel::ColumnCount; ++c) {
    const bool date = c == TCompareModel::ColDateA || c == TCompareModel::ColDateB;
    set.TypeList << (date ? 135 : 202);
    set.ColList << Model->headerData(c, Qt::Horizontal).toString();
  }
  // The rows are taken in the model's order, as it stands after the current filter.
  for (int p = 0; p < Model->rowCount(); ++p) {
    const TCompareRow& row = Model->Row(p);
    set.AppendRow();
    for (int c = 0; c < TCompareModel::ColumnCount; ++c) {
      db::CellRef cell;
      const TPrcInfo* dated = c == TCompareModel::ColDateA ? row.Left
                            : c == TCompareModel::ColDateB ? row.Right
                                                           : nullptr;
      QString text;
      if (c == TCompareModel::ColDateA || c == TCompareModel::ColDateB) {
        // With no object on that side, or with both its dates 0, the cell keeps its default kind
        // and is left without a value.
        const double days = dated ? (dated->ModifyDate != 0 ? dated->ModifyDate : dated->CreateDate) : 0;
        if (days != 0) {
          cell.kind = db::Value::Kind::DateTime;
          cell.real = days;
        }
      } else {
        // Other columns take the text the list displays, so the export matches what is shown.
        text = Model->data(Model->index(p, c)).toString();
        cell.kind = db::Value::Kind::Text;
        cell.text = text;
      }
      set.SetLast(c, cell);
    }
  }
  // One block, holding every row of the set, is exported and opened.
  TExportBlock block;
  block.Set = &set;
  block.RowCount = set.RowCount();
  ExportAndOpen(this, {block});
}
