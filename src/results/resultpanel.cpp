// The result panel under the editor: message memos and grids stacked in the order of
// creation, laid out when a run ends, emptied before the next one.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/statuspanels.h"
#include "editor/editform.h"
#include "editor/splitterbar.h"
#include "editor/synedit.h"
#include "results/resultgrid.h"
#include "results/resultpanel.h"

namespace {

constexpr int kGridStatusPanel = 4;
constexpr int kMemoMaxLines = 16;
constexpr int kGridRowsWhenSeveral = 16;

// A message memo: read-only, bold, green for messages and red for an error.
class TMessageMemo : public QPlainTextEdit {
public:
  TMessageMemo(TEditForm* form, bool error, QWidget* parent) : QPlainTextEdit(parent), m_form(form) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, error ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00));
    pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    setPalette(pal);
  }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_A && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
                                     Qt::ControlModifier) {
      selectAll();
      return;
    }
    if (m_form->MemoKeyDown(this, e)) return;
    QPlainTextEdit::keyPressEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (m_form->ControlMouseDown(this, e)) return;
    QPlainTextEdit::mousePressEvent(e);
  }

private:
  TEditForm* m_form;
};

Qt::KeyboardModifiers Modifiers(const QInputEvent* e) {
  return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// The panel's content: the controls one under the other.
QVBoxLayout* Stack(TEditForm* form) {
  if (!form->Panel->widget()) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    form->Panel->setWidget(content);
    form->Panel->setWidgetResizable(true);
  }
  return static_cast<QVBoxLayout*>(form->Panel->widget()->layout());
}

// One control left fills the panel; several keep the heights they were given.
void FillPanel(TEditForm* form, QWidget* control, bool fill) {
  QVBoxLayout* layout = Stack(form);
  if (fill) {
    control->setMinimumHeight(0);
    control->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  layout->setStretchFactor(control, fill ? 1 : 0);
  layout->setStretch(layout->count() - 1, fill ? 0 : 1);
}

// Frees a control after the event that may be running in it (a key that closes the panel
// arrives in one of its controls). It stays the panel's child until then, so it goes with
// the window if no event loop runs any more.
void FreeControl(TEditForm* form, QWidget* control) {
  control->hide();
  Stack(form)->removeWidget(control);
  control->deleteLater();
}

int MemoHeight(QPlainTextEdit* memo) {
  const int lines = memo->document()->blockCount();
  return qMin(lines + 1, kMemoMaxLines + 1) * memo->fontMetrics().lineSpacing();
}

} // namespace

void AppendResultControl(TEditForm* form, QWidget* control) {
  QVBoxLayout* layout = Stack(form);
  layout->insertWidget(layout->count() - 1, control);  // above the trailing stretch
  form->CompList.append(control);
}

void TEditForm::PrintMsg(QPlainTextEdit*& Memo, const QString& Msg, bool FlError) {
  if (Msg.trimmed().isEmpty()) return;
  if (FlError || !Memo) {
    auto* memo = new TMessageMemo(this, FlError, nullptr);
    AppendResultControl(this, memo);
    Memo = memo;
  }
  Memo->appendPlainText(Msg);
}

void TEditForm::ShowPanel(bool AShow) {
  if (!AShow) {
    Panel->hide();
    Splitter->hide();
    actExportToExcel->setEnabled(false);
    actCloseRes->setEnabled(false);
    FreeHint();
    for (QWidget* control : std::as_const(CompList)) FreeControl(this, control);
    CompList.clear();
    VTShowStatus(nullptr);
    return;
  }
  Panel->show();
  Splitter->show();
  actExportToExcel->setEnabled(true);
  actCloseRes->setEnabled(true);
  const bool single = CompList.size() == 1;
  qint64 sum = 0;
  for (QWidget* control : std::as_const(CompList)) {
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
    }
    if (!single) control->setFixedHeight(height);
    FillPanel(this, control, single);
    sum = qMin<qint64>(sum + height, QWIDGETSIZE_MAX);
  }
  Panel->setFixedHeight(int(qMin<qint64>(sum, MainPanel->height() * 2 / 3)));
  SynEdit->ensureCursorVisible();
  if (single)
    if (auto* grid = qobject_cast<TResultGrid*>(CompList.first())) grid->setFocus();
}

bool TEditForm::ControlMouseDown(QWidget* control, QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || Modifiers(e) != (Qt::ControlModifier | Qt::AltModifier)) return false;
  FreeHint();  // it may lie on the control that goes
  CompList.removeOne(control);
  if (CompList.size() == 1) {
    QWidget* last = CompList.first();
    FillPanel(this, last, true);
    last->setFocus();
  }
  if (CompList.isEmpty()) ShowPanel(false);
  FreeControl(this, control);
  return true;
}

bool TEditForm::MemoKeyDown(QWidget*, QKeyEvent* e) {
  const auto mods = Modifiers(e);
  if (e->key() == Qt::Key_Escape && mods == Qt::ShiftModifier) {
    actCloseRes->trigger();
    return true;
  }
  if (e->key() == Qt::Key_E && mods == Qt::ControlModifier) {
    actSQLExecute->trigger();
    return true;
  }
  if (e->key() == Qt::Key_E && mods == (Qt::ControlModifier | Qt::AltModifier)) {
    actLiveQuery->trigger();
    return true;
  }
  return false;
}

void TEditForm::FreeHint() {
  delete stHint;
  stHint = nullptr;
}

void TEditForm::VTShowStatus(TResultGrid* VT) {
  QString text;
  if (VT) {
    const int rows = VT->Model()->rowCount();
    if (VT->FocusedRow() >= 0) text = QStringLiteral("Запись %1 из %2").arg(VT->FocusedRow() + 1).arg(rows);
    else if (rows == 0) text = QStringLiteral("Пустой набор записей");
  }
  StatusBar->setPanelText(kGridStatusPanel, text);
}
