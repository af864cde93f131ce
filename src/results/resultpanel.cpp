#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

#include "results/resultpanel.h"

#include <QMenu>

#include "common/utils.h"
#include "results/excelopen.h"
#include "results/heldset.h"
#include "results/planview.h"
#include "results/resultgrid.h"

namespace {

constexpr int kMemoMaxLines = 16;
constexpr int kMemoMargin = 2;
constexpr int kGridRowsWhenSeveral = 16;
constexpr int kPlanRowsAlone = 100;
// An error memo's text colour, which is how the export tells it from a memo of messages.
const QColor kErrorText(0xFF, 0x00, 0x00);

// A message memo: read-only, bold, green for messages and red for an error.
class TMessageMemo : public QPlainTextEdit {
public:
  TMessageMemo(TResultPanel* panel, bool error, QWidget* parent) : QPlainTextEdit(parent), m_panel(panel) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The same bold font in every window. Inherited in the docked window, the main window's
    // 8-point Tahoma (the face the program registers) drew its bold with the regular
    // face's one-pixel strokes, only wider apart, so those messages looked plain.
    QFont f = QApplication::font();
    f.setBold(true);
    f.setResolveMask(QFont::AllPropertiesResolved);
    setFont(f);
    // A narrow margin, so that the spare line of a memo's height holds its frame.
    document()->setDocumentMargin(kMemoMargin);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, error ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00));
    pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    setPalette(pal);
  }

protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (m_panel->ControlMouseDown(this, e)) return;
    QPlainTextEdit::mousePressEvent(e);
  }

private:
  TResultPanel* m_panel;
};

Qt::KeyboardModifiers Modifiers(const QInputEvent* e) {
  return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// A line for each message, at most 16, and a spare line, which holds the frame and the
// text's margins above and below (what these take beyond a line is added).
int MemoHeight(QPlainTextEdit* memo) {
  const int lines = qMin(memo->document()->blockCount(), kMemoMaxLines);
  const int line = memo->fontMetrics().lineSpacing();
  const int chrome = 2 * memo->frameWidth() + qCeil(2 * memo->document()->documentMargin()) + 1;
  return lines * line + qMax(line, chrome);
}

} // namespace

TResultPanel::TResultPanel(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("Panel"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  viewport()->setBackgroundRole(QPalette::Window);
  setFixedHeight(200);
  hide();
  VTHeaderMenu = new QMenu(this);
  VTHeaderMenu->setObjectName(QStringLiteral("VTHeaderMenu"));
}

TResultPanel::~TResultPanel() {
  // The window around is being destroyed too: nothing is told any more.
  blockSignals(true);
  ShowPanel(false);
}

// The panel's content: the controls one under the other.
QVBoxLayout* TResultPanel::Stack() {
  if (!widget()) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    setWidget(content);
    setWidgetResizable(true);
  }
  return static_cast<QVBoxLayout*>(widget()->layout());
}

// One control left fills the panel; several keep the heights they were given.
void TResultPanel::FillPanel(QWidget* control, bool fill) {
  QVBoxLayout* layout = Stack();
  if (fill) {
    // Any height the panel has: a control's own minimum (a memo's is about four lines) would
    // make the panel scroll a short memo instead of showing it.
    control->setMinimumHeight(1);
    control->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  layout->setStretchFactor(control, fill ? 1 : 0);
  layout->setStretch(layout->count() - 1, fill ? 0 : 1);
}

// Frees a control after the event that may be running in it (a key that closes the panel
// arrives in one of its controls). It stays the panel's child until then, so it goes with
// the window if no event loop runs any more.
void TResultPanel::FreeControl(QWidget* control) {
  control->hide();
  Stack()->removeWidget(control);
  control->deleteLater();
}

void TResultPanel::Append(QWidget* control) {
  QVBoxLayout* layout = Stack();
  layout->insertWidget(layout->count() - 1, control); // above the trailing stretch
  CompList.append(control);
}

void TResultPanel::PrintMsg(const QString& Msg, bool FlError) {
  if (Msg.trimmed().isEmpty()) return;
  if (FlError || !m_memo) {
    auto* memo = new TMessageMemo(this, FlError, nullptr);
    Append(memo);
    m_memo = memo;
  }
  m_memo->appendPlainText(Msg);
}

void TResultPanel::AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                                 const std::vector<qsizetype>& longest) {
  QStringList hints;
  for (const db::ColumnInfo& c : columns) {
    hints.append(IsDecimalType(c.type)
                     ? QStringLiteral("%1 [%2.%3]").arg(FieldTypeName(c.type)).arg(c.precision).arg(c.scale)
                     : QStringLiteral("%1 [%2]").arg(FieldTypeName(c.type)).arg(c.size));
  }
  auto* grid = new TResultGrid(this, std::move(set), hints, nullptr);
  connect(grid, &TResultGrid::ViewCellRequested, this, &TResultPanel::ViewCellRequested);
  connect(grid, &TResultGrid::ExportRequested, this, &TResultPanel::ExportRequested);
  Append(grid);
  m_memo = nullptr;
  grid->SetColumnWidths(longest);
  if (grid->Model()->rowCount() > 0) grid->setCurrentIndex(grid->Model()->index(0, 0));
}

void TResultPanel::AddPlan(std::unique_ptr<TPlan> plan) {
  int number = 1;
  for (QWidget* control : std::as_const(CompList)) number += qobject_cast<TPlanView*>(control) ? 1 : 0;
  auto* view = new TPlanView(this, std::move(plan), number);
  connect(view, &TPlanView::RawTextRequested, this, &TResultPanel::PlanTextRequested);
  connect(view, &TPlanView::SaveRequested, this, &TResultPanel::PlanSaveRequested);
  Append(view);
  m_memo = nullptr;
}

void TResultPanel::ShowPanel(bool AShow, int maxHeight) {
  if (!AShow) {
    hide();
    FreeHint();
    for (QWidget* control : std::as_const(CompList)) FreeControl(control);
    CompList.clear();
    m_memo = nullptr;
    VTShowStatus(nullptr);
    emit Shown(false);
    return;
  }
  show();
  // One grid or plan, with only messages (a statement's figures) beside it, is shown whole like a
  // grid alone: the messages keep their lines, the grid takes the rest of the panel.
  QWidget* lone = nullptr;
  int grids = 0;
  for (QWidget* control : std::as_const(CompList))
    if (qobject_cast<TResultGrid*>(control) || qobject_cast<TPlanView*>(control)) {
      lone = control;
      ++grids;
    }
  if (grids != 1) lone = nullptr;
  qint64 sum = 0;
  for (QWidget* control : std::as_const(CompList)) {
    const bool single = CompList.size() == 1 || control == lone;
    int height = 0;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
      height = MemoHeight(memo);
      memo->setVerticalScrollBarPolicy(memo->document()->blockCount() > kMemoMaxLines ? Qt::ScrollBarAlwaysOn
                                                                                      : Qt::ScrollBarAlwaysOff);
      memo->moveCursor(QTextCursor::Start);
      memo->ensureCursorVisible();
    } else if (auto* grid = qobject_cast<TResultGrid*>(control)) {
      const int rows = grid->Model()->rowCount();
      height = grid->HeightFor(single ? rows : qMin(rows, kGridRowsWhenSeveral));
    } else if (auto* plan = qobject_cast<TPlanView*>(control)) {
      // Alone, it takes what the panel may have; more lines than a screen holds never count.
      height = plan->HeightFor(plan->ShownRows(single ? kPlanRowsAlone : kGridRowsWhenSeveral));
    }
    if (!single) control->setFixedHeight(height);
    FillPanel(control, single);
    sum = qMin<qint64>(sum + height, QWIDGETSIZE_MAX);
  }
  if (lone) Stack()->setStretch(Stack()->count() - 1, 0);
  setFixedHeight(int(qMin<qint64>(sum, maxHeight)));
  emit Shown(true);
  if (lone) lone->setFocus();
}

bool TResultPanel::ControlMouseDown(QWidget* control, QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || Modifiers(e) != (Qt::ControlModifier | Qt::AltModifier)) return false;
  FreeHint(); // it may lie on the control that goes
  CompList.removeOne(control);
  if (CompList.size() == 1) {
    QWidget* last = CompList.first();
    FillPanel(last, true);
    last->setFocus();
  }
  if (CompList.isEmpty()) ShowPanel(false);
  FreeControl(control);
  return true;
}

void TResultPanel::FreeHint() {
  delete stHint;
  stHint = nullptr;
}

void TResultPanel::VTShowStatus(TResultGrid* VT) { emit StatusText(VTStatusText(VT)); }

QString TResultPanel::VTStatusText(TResultGrid* VT) {
  if (!VT) return {};
  const TResultModel* model = VT->Model();
  const int visible = model->rowCount();
  if (model->Filtered()) {
    // A row that does not show (a search found it among the hidden ones) counts as the last.
    const qsizetype row = VT->FocusedRow();
    return QStringLiteral("Запись %1 из %2 (Фильтр)").arg(row >= 0 ? row + 1 : visible).arg(visible);
  }
  if (VT->FocusedRow() >= 0) {
    QString text = QStringLiteral("Запись %1 из %2").arg(VT->FocusedRow() + 1).arg(visible);
    if (model->SortColumn() >= 0)
      text += QStringLiteral(" (sort by %1%2)")
                  .arg(model->RecList().ColList.value(model->SortColumn()),
                       model->SortOrder() == Qt::DescendingOrder ? QStringLiteral(" desc") : QString());
    return text;
  }
  return visible > 0 ? QString() : QStringLiteral("Пустой набор записей");
}

bool TResultPanel::DropColumnName(const QString& name, const QPoint& globalPos) {
  if (!DropTarget || !DropTarget->isVisible() || !DropTarget->rect().contains(DropTarget->mapFromGlobal(globalPos)))
    return false;
  emit TextDropped(name);
  return true;
}

std::vector<TExportBlock> TResultPanel::ExportBlocks() const {
  std::vector<TExportBlock> blocks;
  for (QWidget* control : CompList) {
    TExportBlock block;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
      for (QTextBlock line = memo->document()->begin(); line.isValid(); line = line.next()) block.Lines += line.text();
      block.Error = memo->palette().color(QPalette::Text) == kErrorText;
    } else if (auto* grid = qobject_cast<TResultGrid*>(control)) {
      const TResultModel* model = grid->Model();
      block.Set = &model->RecList();
      block.RowCount = model->rowCount();
      block.Row = [model](qsizetype shown) { return model->ShownRow(shown); };
    } else {
      continue;
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

void TResultPanel::ExportToExcel() { ExportAndOpen(this, ExportBlocks()); }
