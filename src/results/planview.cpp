/*
 * Builds a plan's view as a heading label over a TPlanTree bound to a TPlanModel, then hides
 * unused columns, expands everything and fits the columns before the view is shown. The view owns
 * the plan, and the model reads it by reference. TPlanTree turns Enter and Ctrl+S into ShowRawText
 * and Save, which only emit signals for the panel to act on, and it lets the panel claim mouse
 * presses first. ShownRows and HeightFor let the panel size the view to a number of visible
 * operators.
 */
#include "results/planview.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "results/planmodel.h"
#include "results/resultpanel.h"

namespace {

constexpr int kMaxColumnWidth = 420;
constexpr int kHeadLength = 200;

// Only Shift, Ctrl and Alt count, so the keypad flag that comes with the keypad's Enter does not
// stop it from matching the plain-key test.
Qt::KeyboardModifiers Modifiers(const QInputEvent* e) {
  return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

TPlanTree::TPlanTree(TResultPanel* panel, TPlanView* view) : QTreeView(view), m_panel(panel), m_view(view) {}

void TPlanTree::keyPressEvent(QKeyEvent* e) {
  const auto mods = Modifiers(e);
  if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) m_view->ShowRawText();
  else if (mods == Qt::ControlModifier && e->key() == Qt::Key_S)
    m_view->Save();
  else
    QTreeView::keyPressEvent(e);
}

void TPlanTree::mousePressEvent(QMouseEvent* e) {
  // When the panel takes the press, the tree neither selects nor expands on it.
  if (m_panel && m_panel->ControlMouseDown(m_view, e)) return;
  QTreeView::mousePressEvent(e);
}

TPlanView::TPlanView(TResultPanel* panel, std::unique_ptr<TPlan> plan, int number, QWidget* parent)
    : QWidget(parent), m_plan(std::move(plan)), m_number(number) {
  setObjectName(QStringLiteral("PlanView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Heading = new QLabel(this);
  Heading->setObjectName(QStringLiteral("PlanHeading"));
  Heading->setTextFormat(Qt::RichText);
  Heading->setContentsMargins(4, 2, 4, 2);
  Heading->setAutoFillBackground(true);
  // A long statement is cut at the panel's edge (the tooltip has it whole) rather than
  // widening the panel.
  Heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A label paints its Window colour only because auto-fill was set above. The heading uses the
  // tooltip background so it stands apart from the tree.
  QPalette pal = Heading->palette();
  pal.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
  Heading->setPalette(pal);
  layout->addWidget(Heading);

  Tree = new TPlanTree(panel, this);
  Tree->setObjectName(QStringLiteral("PlanTree"));
  // Rows of one height let the view place ten thousand operators without measuring each.
  Tree->setUniformRowHeights(true);
  Tree->setAlternatingRowColors(false);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setAllColumnsShowFocus(true);
  Tree->setExpandsOnDoubleClick(true);
  // The figures stay next to the operators, however wide the panel.
  Tree->header()->setStretchLastSection(false);
  m_model = new TPlanModel(*m_plan, this);
  Tree->setModel(m_model);
  // Columns with no value anywhere in the plan are hidden, and FitColumns then skips them.
  for (int c = 0; c < TPlanModel::ColumnCount; ++c) Tree->setColumnHidden(c, !m_model->ColumnUsed(c));
  layout->addWidget(Tree, 1);
  setFocusProxy(Tree);

  // The text after the tab only shows the key in the menu. Enter and Ctrl+S themselves are handled
  // in TPlanTree::keyPressEvent.
  Tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto item = [this](const QString& caption, auto handler) {
    auto* a = new QAction(caption, Tree);
    connect(a, &QAction::triggered, this, handler);
    Tree->addAction(a);
  };
  item(QStringLiteral("Текст плана\tEnter"), &TPlanView::ShowRawText);
  item(QStringLiteral("Сохранить план...\tCtrl+S"), &TPlanView::Save);
  item(QStringLiteral("Развернуть всё"), [this] { Tree->expandAll(); });
  item(QStringLiteral("Свернуть всё"), [this] { Tree->collapseAll(); });

  FillHeading();
  Tree->expandAll();
  // Runs after expandAll, so the measured widths take in the nested operators and not just the
  // roots.
  FitColumns();
  // The focus on the first operator, unselected: its marks stay visible until the user moves.
  if (m_model->rowCount() > 0)
    Tree->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
}

TPlanView::~TPlanView() = default;

QString TPlanView::Caption() const {
  return QStringLiteral("План %1 (%2)")
      .arg(m_number)
      .arg(m_plan->Actual ? QStringLiteral("фактический") : QStringLiteral("предполагаемый"));
}

void TPlanView::FillHeading() {
  QString statement = m_plan->Statement.simplified();
  if (statement.size() > kHeadLength) statement = statement.left(kHeadLength) + QStringLiteral("…");
  // The label shows rich text, so the caption, statement, notes and error are all escaped before
  // insertion. Before that, the statement is collapsed to one line and cut to kHeadLength
  // characters.
  QString html = QStringLiteral("<b>%1</b>").arg(Caption().toHtmlEscaped());
  if (!statement.isEmpty()) html += QStringLiteral(": ") + statement.toHtmlEscaped();
  if (!m_plan->Notes.isEmpty())
    html += QStringLiteral("<br>") + m_plan->Notes.join(QStringLiteral("; ")).toHtmlEscaped();
  if (!m_plan->Error.isEmpty())
    html += QStringLiteral("<br><span style=\"color:#ff0000\">%1</span>").arg(m_plan->Error.toHtmlEscaped());
  Heading->setText(html);
  Heading->setToolTip(m_plan->Statement);
}

void TPlanView::FitColumns() {
  for (int c = 0; c < TPlanModel::ColumnCount; ++c) {
    if (Tree->isColumnHidden(c)) continue;
    Tree->resizeColumnToContents(c);
    // Wide columns, such as long object names, are capped at kMaxColumnWidth pixels, and the
    // cell's tooltip shows the rest.
    if (Tree->columnWidth(c) > kMaxColumnWidth) Tree->setColumnWidth(c, kMaxColumnWidth);
  }
}

int TPlanView::ShownRows(int limit) const {
  int rows = 0;
  // indexBelow walks only rows made visible by expanded parents, so collapsed subtrees do not
  // count. The walk stops at limit, so a large plan is never walked to its end.
  for (QModelIndex i = m_model->index(0, 0); i.isValid() && rows < limit; i = Tree->indexBelow(i)) ++rows;
  return rows;
}

int TPlanView::HeightFor(int rows) const {
  const int row = qMax(Tree->sizeHintForRow(0), fontMetrics().height() + 2);
  const int header = Tree->header()->sizeHint().height();
  // Allows at least one row even for an empty tree. With a heading of 20, a header of 24, rows of
  // 20, three rows and a frame of 1: 20 + 24 + 60 + 2 + 2 = 108.
  return Heading->sizeHint().height() + header + qMax(rows, 1) * row + 2 * Tree->frameWidth() + 2;
}

void TPlanView::ShowRawText() {
  // The flag is true only for XML plans; any other format is passed as not XML.
  emit RawTextRequested(Caption(), m_plan->Raw, m_plan->TextFormat == TPlan::Format::Xml);
}

void TPlanView::Save() { emit SaveRequested(m_plan->Raw, m_plan->FileSuffix()); }
