/*
 * Shows the rows of one query in an editable table view and drives their editing through a row
 * model. Open fetches the rows while a modal progress dialog can stop the server call, then builds
 * the model, wires its state signal and sizes the columns. The grid subclass posts a row before
 * the cursor leaves it and moves back when the post is refused. PostEdit is the one path by which
 * a row is posted, and it reconnects first after a connection-class failure. The navigator buttons
 * and the context menu come from one command table whose enable rules read the model's state, and
 * a text panel mirrors one column of the current row and writes its edits back.
 */
#include "editor/livequeryform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/background.h"
#include "common/commands.h"
#include "common/utils.h"
#include "connection/connectionservice.h"
#include "db/error.h"
#include "editor/sqlfile.h"
#include "platform/regularfile.h"
#include "platform/ui.h"
#include "results/livemodel.h"

namespace {

// Upper bound in pixels for a width set by SizeColumns; the row scan for a column also stops early
// once it reaches this.
constexpr int kMaxColumnWidth = 300;
// The rows whose values size the columns when the rows arrive.
constexpr int kSizedRows = 200;
const QColor kEditColor(0x00, 0xFF, 0x00);   // lime
const QColor kInsertColor(0xFF, 0xFF, 0x00); // yellow
const QColor kBrowseColor(0x00, 0xFF, 0xFF); // aqua
const QColor kFrameColor(0xC0, 0xC0, 0xC0);  // silver

// The current row in the colour of its state, except the focused cell; a silver frame
// around every cell.
class TLiveDelegate : public QStyledItemDelegate {
public:
  // Parented to the grid, so the view deletes it; the form is kept to read the model's state while
  // painting.
  TLiveDelegate(TLiveGrid* grid, TLiveQueryForm* form) : QStyledItemDelegate(grid), m_grid(grid), m_form(form) {}

  // Each editor made here is recorded in the grid's OpenEditor so that CommitEdit can push a
  // half-typed value into the model before a post; the QPointer there becomes null when the view
  // destroys the editor.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_grid->OpenEditor = editor;
    return editor;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QModelIndex current = m_grid->currentIndex();
    QStyleOptionViewItem opt = option;
    // Only the other cells of the current row get the state colour; their selected flag is cleared
    // so the style's highlight does not paint over the fill, while the current cell keeps the
    // normal selected look.
    if (current.isValid() && index.row() == current.row() && index != current) {
      const TLiveModel* model = m_form->Model();
      const QColor color = model->State() == TLiveModel::TState::Insert ? kInsertColor
                         : model->State() == TLiveModel::TState::Edit   ? kEditColor
                                                                        : kBrowseColor;
      painter->fillRect(option.rect, color);
      opt.state &= ~QStyle::State_Selected;
    }
    QStyledItemDelegate::paint(painter, opt, index);
    // The frame is drawn after the base paint so neither fill nor highlight hides it; the
    // rectangle is shrunk by one pixel right and bottom because a one-pixel outline from drawRect
    // reaches one pixel past the given width and height.
    painter->save();
    painter->setPen(kFrameColor);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }

private:
  TLiveGrid* m_grid;
  TLiveQueryForm* m_form;
};

// No model or no rows shows the empty text, the insert state wins over the count, and a row of -1
// is shown as the first record; for example row 4 of 10 rows gives "5 из 10".
QString recNoText(const TLiveModel* model, int row) {
  if (!model) return QStringLiteral("Нет записей");
  if (model->State() == TLiveModel::TState::Insert) return QStringLiteral("Новая запись");
  if (model->rowCount() > 0) return QStringLiteral("%1 из %2").arg(qMax(row, 0) + 1).arg(model->rowCount());
  return QStringLiteral("Нет записей");
}

} // namespace

TLiveGrid::TLiveGrid(TLiveQueryForm* form) : QTableView(form), m_form(form) {}

// Does nothing unless the view is in its editing state with a live editor; the pointer is cleared
// before committing so a second call during the commit or close finds nothing, and NoHint leaves
// the current index where it is.
void TLiveGrid::CommitEdit() {
  if (state() != QAbstractItemView::EditingState || !OpenEditor) return;
  QWidget* editor = OpenEditor;
  OpenEditor = nullptr;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TLiveGrid::keyPressEvent(QKeyEvent* e) {
  // Only Shift, Ctrl and Alt take part in the comparison, so keypad or meta flags never stop a
  // shortcut from matching exactly.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = e->key();
  TLiveModel* model = m_form->Model();
  if (key == Qt::Key_Escape && mods == Qt::ShiftModifier) {
    // close() ends in done(), which asks about an unposted row first.
    m_form->close();
  } else if (key == Qt::Key_P && mods == Qt::ControlModifier) {
    // toggle() does not emit clicked, so the panel is updated here by calling ShowMemo directly.
    m_form->tbMemo->toggle();
    m_form->ShowMemo();
  } else if (key == Qt::Key_Insert && mods == Qt::ControlModifier) {
    m_form->mnCopyRecClick();
  } else if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
    // Insert and Ctrl+Del run the same actions as the navigator's buttons.
    m_form->m_commands->Action(u"actInsert")->trigger();
  } else if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
    m_form->m_commands->Action(u"actDelete")->trigger();
  } else if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
    // Esc drops the edit of the row; it never closes the window.
    if (model) model->Cancel();
  } else {
    // Every other key, including arrows and the keys that start an edit, keeps the table's own
    // handling; the return skips the accept below.
    QTableView::keyPressEvent(e);
    return;
  }
  e->accept();
}

void TLiveGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  TLiveModel* model = m_form->Model();
  // While m_returning is set the grid is moving back to a refused row, so the editor is not
  // committed and the post is not tried again.
  if (!m_returning) CommitEdit();
  // A post is tried only when the cursor moves to another row and the row being left is the
  // model's edit row; moving between columns of one row keeps the edit open.
  if (!m_returning && model && previous.isValid() && current.row() != previous.row() &&
      model->EditRow() == previous.row()) {
    if (!m_form->PostEdit()) {
      // The refused row keeps the focus and the user's values.
      m_returning = true;
      // The move back is queued with a zero timer instead of being made inside this change; until
      // it runs the grid shows the new row, and the flag is cleared only after the return.
      QTimer::singleShot(0, this, [this, previous] {
        setCurrentIndex(previous);
        m_returning = false;
      });
    }
  }
  // The base call runs in every case; the whole viewport is repainted because the delegate colours
  // a full row from the current index, and updating single cells would leave the old row coloured.
  QTableView::currentChanged(current, previous);
  viewport()->update();
  // The memo rebinds to a new column only when the column changes, while the record label and the
  // memo text follow every move.
  if (current.column() != previous.column()) m_form->DBGridColEnter();
  m_form->ShowRecNo();
  m_form->BindMemo();
}

TLiveQueryForm::TLiveQueryForm(TConnectionService& connection, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_connection(connection) {
  setObjectName(QStringLiteral("LiveQueryForm"));
  // Closing only hides the dialog; the object stays, and Open can run again on it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  resize(1144, 660);
  CreateComponents();
}

// Builds a fixed-height top strip with the navigator, the record label and the MEMO and close
// buttons, then a vertical splitter with the memo panel above the grid.
void TLiveQueryForm::CreateComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(31);
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(2, 2, 2, 2);
  DBNavigator1 = new QToolBar(Panel1);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  top->addWidget(DBNavigator1);
  lbRecNo = new QLabel(QStringLiteral("RecNo"), Panel1);
  lbRecNo->setObjectName(QStringLiteral("lbRecNo"));
  lbRecNo->setFixedWidth(78);
  top->addWidget(lbRecNo);
  top->addStretch();
  ToolBar = new QToolBar(Panel1);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  tbMemo = new QToolButton(ToolBar);
  tbMemo->setObjectName(QStringLiteral("tbMemo"));
  tbMemo->setText(QStringLiteral("MEMO"));
  tbMemo->setToolTip(QStringLiteral("MEMO (Ctrl+P)"));
  tbMemo->setCheckable(true);
  tbClose = new QToolButton(ToolBar);
  tbClose->setObjectName(QStringLiteral("tbClose"));
  tbClose->setText(QStringLiteral("Закрыть"));
  tbClose->setToolTip(QStringLiteral("Закрыть (Shift+Esc)"));
  ToolBar->addWidget(tbMemo);
  ToolBar->addWidget(tbClose);
  top->addWidget(ToolBar);
  layout->addWidget(Panel1);

  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setChildrenCollapsible(false);
  DBMemo = new QPlainTextEdit(Splitter);
  DBMemo->setObjectName(QStringLiteral("DBMemo"));
  QFont memoFont(QStringLiteral("Courier New"), 12);
  memoFont.setBold(true);
  DBMemo->setFont(memoFont);
  DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  DBMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FFFFE1; color: black; }"));
  DBMemo->setMinimumHeight(42);
  // The panel starts hidden; ShowMemo shows it when the MEMO button is checked.
  DBMemo->hide();
  DBGrid = new TLiveGrid(this);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  Splitter->addWidget(DBGrid);
  // Initial heights of memo and grid; the memo's share matters only once it is shown.
  Splitter->setSizes({114, 500});
  layout->addWidget(Splitter);

  QFont gridFont(QStringLiteral("MS Sans Serif"), 8);
  gridFont.setBold(true);
  DBGrid->setFont(gridFont);
  QPalette palette = DBGrid->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, QColor(0x80, 0x00, 0x00)); // maroon
  DBGrid->setPalette(palette);
  QFont titleFont(QStringLiteral("Tahoma"), 8);
  titleFont.setBold(true);
  DBGrid->horizontalHeader()->setFont(titleFont);
  DBGrid->setShowGrid(false);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Typing any character starts an edit of the current cell, as do a double click and the
  // platform's edit key.
  DBGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  // The delegate's constructor parents it to the grid, so the grid deletes it.
  DBGrid->setItemDelegate(new TLiveDelegate(DBGrid, this));
  DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 6);
  DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);

  MenuGrid = new QMenu(this);
  MenuGrid->setObjectName(QStringLiteral("MenuGrid"));
  // CreateCommands creates m_commands, so it must run before the menu's aboutToShow is connected
  // to the table's Update.
  CreateCommands();
  // Enable states are recomputed each time the menu opens, so its items match the current cell.
  connect(MenuGrid, &QMenu::aboutToShow, m_commands, &TCommandTable::Update);
  // The requested position is in viewport coordinates, so it is mapped from the viewport to the
  // screen.
  connect(DBGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { MenuGrid->popup(DBGrid->viewport()->mapToGlobal(pos)); });

  connect(tbMemo, &QToolButton::clicked, this, &TLiveQueryForm::tbMemoClick);
  connect(tbClose, &QToolButton::clicked, this, &QDialog::close);
  connect(DBMemo, &QPlainTextEdit::textChanged, this, &TLiveQueryForm::DBMemoChange);
}

void TLiveQueryForm::CreateCommands() {
  // The navigator's buttons show a sign; the hint says what they do.
  // What the navigator's rules read.
  auto row = [this] { return m_model ? DBGrid->currentIndex().row() : -1; };
  // Without a model row() is -1 and rows() is 0, so every rule below is false until Open has made
  // a model.
  auto rows = [this] { return m_model ? m_model->rowCount() : 0; };
  auto editable = [this] { return m_model && m_model->Editable(); };
  auto browsing = [this] { return m_model && m_model->State() == TLiveModel::TState::Browse; };
  std::vector<TCommand> all;
  // First and Prior are enabled only past the first row, Next and Last only before the last; with
  // 10 rows and row 9 current, Next and Last are off.
  all.push_back(MakeCommand(
      "actFirst", "|◄", "Первая запись", [this] { Navigate(0); }, [=] { return rows() > 0 && row() > 0; }));
  all.push_back(MakeCommand(
      "actPrior", "◄", "Предыдущая запись", [this] { Navigate(DBGrid->currentIndex().row() - 1); },
      [=] { return rows() > 0 && row() > 0; }));
  all.push_back(MakeCommand(
      "actNext", "►", "Следующая запись", [this] { Navigate(DBGrid->currentIndex().row() + 1); },
      [=] { return rows() > 0 && row() < rows() - 1; }));
  all.push_back(MakeCommand(
      "actLast", "►|", "Последняя запись", [this] { Navigate(m_model ? m_model->rowCount() - 1 : 0); },
      [=] { return rows() > 0 && row() < rows() - 1; }));
  all.push_back(MakeCommand(
      "actInsert", "+", "Вставить запись",
      [this] {
        // An edit in progress is posted first; a refused post leaves the user on that row and
        // inserts nothing.
        if (!m_model || !PostEdit()) return;
        // The new row goes at the current row, or at 0 when nothing is current; only a
        // non-negative returned index moves the cursor there, keeping the column.
        const int at = m_model->Insert(qMax(DBGrid->currentIndex().row(), 0));
        if (at >= 0) DBGrid->setCurrentIndex(m_model->index(at, qMax(DBGrid->currentIndex().column(), 0)));
        ShowRecNo();
      },
      editable));
  all.push_back(MakeCommand(
      "actDelete", "−", "Удалить запись",
      [this] {
        const int at = DBGrid->currentIndex().row();
        if (!m_model || at < 0) return;
        // Deletion goes ahead only when the user answers Ok.
        if (platform::ui().message(this, windowTitle(), QStringLiteral("Удалить запись?"), QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
          return;
        // A server error is shown by Try; the record label is refreshed either way.
        Try([&] { m_model->Delete(at); });
        ShowRecNo();
      },
      [=] { return editable() && rows() > 0; }));
  all.push_back(MakeCommand(
      "actEdit", "▲", "Редактировать запись",
      [this] {
        // Edit is offered only while browsing; Post and Cancel only outside browsing.
        if (m_model) Try([&] { m_model->Edit(DBGrid->currentIndex().row()); });
      },
      [=] { return editable() && browsing() && rows() > 0; }));
  all.push_back(MakeCommand(
      "actPost", "✓", "Сохранить изменения", [this] { PostEdit(); }, [=] { return editable() && !browsing(); }));
  all.push_back(MakeCommand(
      "actCancel", "✗", "Отменить изменения",
      [this] {
        if (m_model) m_model->Cancel();
      },
      [=] { return editable() && !browsing(); }));
  all.push_back(MakeCommand(
      "actRefresh", "↻", "Обновить данные", [this] { Refresh(); }, [this] { return m_model != nullptr; }));
  // Ctrl+Ins is the grid's key, named in the item only.
  all.push_back(MakeCommand(
      "mnCopyRec", "Копировать запись\tCtrl+Ins", "", [this] { mnCopyRecClick(); },
      [this] { return CanCopyRecord(); }));
  all.push_back(MakeCommand(
      "mnSaveField", "Сохранить в файл", "", [this] { mnSaveFieldClick(); }, [this] { return CanSaveField(); }));
  all.push_back(MakeCommand(
      "mnLoadField", "Загрузить из файла", "", [this] { mnLoadFieldClick(); }, [this] { return CanLoadField(); }));
  m_commands = new TCommandTable(this, QStringLiteral("livequery"));
  m_commands->Add(std::move(all));
  // Commands whose names begin with "mn" go to the grid's context menu and all others to the
  // navigator toolbar; the prefix alone decides.
  for (QAction* a : m_commands->Actions())
    (a->objectName().startsWith(QLatin1String("mn")) ? static_cast<QWidget*>(MenuGrid) : DBNavigator1)->addAction(a);
}

TCommandTable& TLiveQueryForm::Commands() { return *m_commands; }

// Only db::Error is caught and shown; any other exception goes on to the caller.
bool TLiveQueryForm::Try(const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const db::Error& e) {
    platform::showException(this, e.message());
  }
  return false;
}

void TLiveQueryForm::Open(const QString& SQL) {
  m_sql = SQL;
  m_connectionString = m_connection.DB.connectionString();
  // Reset on every run so a stop from an earlier run does not cut this one short.
  m_stop = false;
  // Counts the rows received so far; atomic because the progress timer reads it while the fetch
  // updates it.
  std::atomic<qint64> received{0};
  TLiveRows rows;
  QProgressDialog* progress = nullptr;
  QTimer tick;
  // Given true, it builds the application-modal progress dialog and starts its timer; given false,
  // it stops the timer and deletes the dialog. It is passed to RunAside together with the fetch.
  auto hold = [&](bool held) {
    if (held) {
      // Nothing else may use the connection meanwhile: the other windows wait behind this.
      progress = new QProgressDialog(QStringLiteral("Получено: 0"), QStringLiteral("Прервать"), 0, 0, parentWidget());
      progress->setObjectName(QStringLiteral("LiveQueryProgress"));
      progress->setWindowModality(Qt::ApplicationModal);
      progress->setMinimumDuration(0);
      // Cancel both sets the stop flag the fetch reads and asks the server to cancel the running
      // statement.
      connect(progress, &QProgressDialog::canceled, this, [this] {
        m_stop = true;
        m_connection.DB.cancel();
      });
      // The label is refreshed every 100 ms from the counter rather than on every row.
      connect(&tick, &QTimer::timeout, progress,
              [&] { progress->setLabelText(QStringLiteral("Получено: %1").arg(received.load())); });
      tick.start(100);
      progress->show();
    } else {
      tick.stop();
      // Deleting the dialog also drops the tick connection, whose context object it is.
      delete progress;
      progress = nullptr;
    }
  };
  RunAside([&] { rows = FetchLiveRows(m_connection.DB, SQL, m_stop, received); }, hold);

  // Which table, if any, the rows can be written back to is worked out from the SQL and the
  // fetched columns; its readOnlyReason becomes the record label's tooltip below.
  const db::EditableTable table = db::findEditableTable(m_connection.DB, SQL, rows.Columns);
  // A model from an earlier Open or Refresh is deleted before the new one is built; rows.Set is
  // moved into the new model.
  delete m_model;
  m_model = new TLiveModel(m_connection.DB, std::move(rows.Set), rows.Columns, table, this);
  DBGrid->setModel(m_model);
  connect(m_model, &TLiveModel::StateChanged, this, [this] {
    m_commands->Update();
    ShowRecNo();
    DBGrid->viewport()->update();
  });
  // setModel gives the grid a new selection model, so this connection is made again on each Open.
  connect(DBGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { m_commands->Update(); });
  SizeColumns();
  // The first cell becomes current only when rows came back; an empty result leaves no current
  // index.
  if (m_model->rowCount() > 0) DBGrid->setCurrentIndex(m_model->index(0, 0));
  lbRecNo->setToolTip(table.readOnlyReason);
  m_commands->Update();
  ShowRecNo();
}

// QueryAfterOpen: each column as wide as its title and the values of its first rows need, and
// no wider than 300 pixels. Measured here rather than left to the view, whose measure
// depends on the rows it happens to lay out at that moment.
void TLiveQueryForm::SizeColumns() {
  const int rows = qMin(m_model->rowCount(), kSizedRows);
  for (int j = 0; j < m_model->columnCount(); ++j) {
    // Starting from the header's own need keeps a column no narrower than its title; a title of 80
    // pixels with a value of 350 ends at 300.
    int width = DBGrid->horizontalHeader()->sectionSizeHint(j);
    for (int r = 0; r < rows && width < kMaxColumnWidth; ++r)
      width = qMax(width, DBGrid->sizeHintForIndex(m_model->index(r, j)).width());
    DBGrid->setColumnWidth(j, qMin(width, kMaxColumnWidth));
  }
}

void TLiveQueryForm::Refresh() {
  // A refused post stops the refresh so the user's values stay.
  if (!m_model || !PostEdit()) return;
  const QModelIndex at = DBGrid->currentIndex();
  try {
    // Open's server error is caught here because Refresh runs from a button, not from the caller
    // of Open.
    Open(m_sql);
  } catch (const db::Error& e) {
    platform::showException(this, e.message());
    return;
  }
  // The old position is kept, clamped to the new row count: row 12 with 5 new rows becomes row 4,
  // in the same column.
  if (at.isValid() && m_model->rowCount() > 0)
    DBGrid->setCurrentIndex(m_model->index(qMin(at.row(), m_model->rowCount() - 1), at.column()));
}

void TLiveQueryForm::Navigate(int row) {
  if (!m_model || m_model->rowCount() == 0) return;
  // Clamping makes Prior on row 0 and Next on the last row stay put; the column is kept, or 0 when
  // nothing is current.
  row = qBound(0, row, m_model->rowCount() - 1);
  DBGrid->setCurrentIndex(m_model->index(row, qMax(DBGrid->currentIndex().column(), 0)));
}

bool TLiveQueryForm::PostEdit() {
  if (!m_model || m_model->State() == TLiveModel::TState::Browse) return true;
  // A cell still open in its editor belongs to the row being posted.
  DBGrid->CommitEdit();
  // Committing the open editor can itself leave the model in browse state, so the state is checked
  // again.
  if (m_model->State() == TLiveModel::TState::Browse) return true;
  return Try([&] {
    // Reconnects before posting when the last post failed with a connection error or the
    // connection is closed, using the string saved by Open.
    if (m_connectionLost || !m_connection.DB.isOpen()) {
      m_connection.Open(m_connectionString);
      m_connectionLost = false;
    }
    try {
      m_model->Post();
    } catch (const db::Error& e) {
      // SQLSTATE class 08 is the standard connection-exception class; each failed post sets or
      // clears the flag, and the error goes on to Try, which shows it and returns false.
      m_connectionLost = e.sqlState().startsWith(QLatin1String("08"));
      throw;
    }
  });
}

void TLiveQueryForm::ShowRecNo() { lbRecNo->setText(recNoText(m_model, DBGrid->currentIndex().row())); }

void TLiveQueryForm::tbMemoClick() { ShowMemo(); }

void TLiveQueryForm::ShowMemo() {
  // Checked binds the panel to the current column; unchecked hides it and unbinds with -1, so
  // DBMemoChange writes nothing.
  if (tbMemo->isChecked()) {
    DBMemo->show();
    m_memoColumn = DBGrid->currentIndex().column();
    BindMemo();
  } else {
    DBMemo->hide();
    m_memoColumn = -1;
  }
}

void TLiveQueryForm::DBGridColEnter() {
  // Only while the panel is shown does its column follow the cursor.
  if (DBMemo->isVisible()) {
    m_memoColumn = DBGrid->currentIndex().column();
    BindMemo();
  }
}

// The panel shows the bound field of the current row.
void TLiveQueryForm::BindMemo() {
  if (!DBMemo->isVisible() || !m_model) return;
  const QModelIndex at = DBGrid->currentIndex();
  // The flag marks the text as coming from the model, so the textChanged it fires is not written
  // back by DBMemoChange.
  m_loadingMemo = true;
  const bool bound = at.isValid() && m_memoColumn >= 0;
  DBMemo->setPlainText(bound ? m_model->data(m_model->index(at.row(), m_memoColumn), Qt::EditRole).toString()
                             : QString());
  // Read-only when there is no cell or the model cannot write the column.
  DBMemo->setReadOnly(!bound || !m_model->Writable(m_memoColumn));
  m_loadingMemo = false;
}

void TLiveQueryForm::DBMemoChange() {
  if (m_loadingMemo || !m_model || m_memoColumn < 0) return;
  const int row = DBGrid->currentIndex().row();
  // Every change of the panel's text is converted to the column's type and set into the current
  // row; a db::Error is shown by Try.
  Try([&] { m_model->SetValue(row, m_memoColumn, m_model->TypedValue(m_memoColumn, DBMemo->toPlainText())); });
}

bool TLiveQueryForm::CanCopyRecord() const {
  // Copying inserts a row, so it needs an editable model.
  return m_model && DBGrid->currentIndex().isValid() && m_model->rowCount() > 0 && m_model->Editable();
}

bool TLiveQueryForm::CanSaveField() const {
  const QModelIndex at = DBGrid->currentIndex();
  // Saving is offered for a large-object column in any state but insert.
  return m_model && at.isValid() && m_model->rowCount() > 0 && m_model->IsLargeObject(at.column()) &&
         m_model->State() != TLiveModel::TState::Insert;
}

bool TLiveQueryForm::CanLoadField() const {
  const QModelIndex at = DBGrid->currentIndex();
  // Loading is offered only while a row is being edited or inserted, and only into a writable
  // large-object column.
  return m_model && at.isValid() && m_model->rowCount() > 0 && m_model->IsLargeObject(at.column()) &&
         m_model->State() != TLiveModel::TState::Browse && m_model->Writable(at.column());
}

void TLiveQueryForm::mnCopyRecClick() {
  const int row = DBGrid->currentIndex().row();
  // A pending edit is posted before the copy, so the copied values are the posted ones; the copy
  // is inserted at the same row and becomes current.
  if (!m_model || row < 0 || !m_model->Editable() || !PostEdit()) return;
  const QList<db::Value> values = m_model->RowValues(row);
  const int at = m_model->Insert(row, values);
  if (at >= 0) DBGrid->setCurrentIndex(m_model->index(at, qMax(DBGrid->currentIndex().column(), 0)));
  ShowRecNo();
}

void TLiveQueryForm::mnSaveFieldClick() {
  const QModelIndex at = DBGrid->currentIndex();
  if (!m_model || !at.isValid()) return;
  const QString name = platform::ui().saveFileName(this, QStringLiteral("Сохранить в файл"), {}, {}, {});
  if (name.isEmpty()) return;
  QString why;
  if (!platform::checkSaveTarget(name, why))
    return platform::showError(this, QStringLiteral("Ошибка при записи файла:"), why);
  // A value loaded from a file and not yet posted exists only as that file's path, so it is copied
  // file to file; choosing the source file itself does nothing.
  if (const db::FileValue* pending = m_model->PendingFile(at.row(), at.column())) {
    // The value is still the file it will be posted from.
    if (QFileInfo(pending->path).absoluteFilePath() == QFileInfo(name).absoluteFilePath()) return;
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(name);
    QFile source(pending->path);
    if (!source.copy(name)) platform::showError(this, QStringLiteral("Ошибка при записи файла:"), source.errorString());
    return;
  }
  // Written from where the model holds the value: a large one is not copied on the way.
  const db::CellRef cell = m_model->CellAt(at.row(), at.column());
  QByteArray text;
  QByteArrayView bytes = cell.bytes;
  // Bytes are written as they are, text as UTF-8, and any other kind through its string form as
  // UTF-8.
  if (cell.kind != db::Value::Kind::Bytes) {
    text = cell.kind == db::Value::Kind::Text ? cell.text.toUtf8() : cell.toValue().toString().toUtf8();
    bytes = text;
  }
  QFile file(name);
  // A failed open, a short write or a failed flush shows the file's error.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
    platform::showError(this, QStringLiteral("Ошибка при записи файла:"), file.errorString());
}

void TLiveQueryForm::mnLoadFieldClick() {
  const QModelIndex at = DBGrid->currentIndex();
  if (!m_model || !at.isValid()) return;
  const QString name = platform::ui().openFileName(this, QStringLiteral("Загрузить из файла"), {}, {});
  if (name.isEmpty()) return;
  auto fail = [&](const QString& why) { platform::showError(this, QStringLiteral("Ошибка при чтении файла:"), why); };
  QString why;
  const int type = m_model->Columns().value(at.column()).type;
  // Binary columns take the file by path and size; every other column reads the whole file now, up
  // to sqlfile::MaxFileSize, as UTF-8 text.
  if (type == typecode::LongVarBinary || type == typecode::VarBinary || type == typecode::Binary) {
    // Read when the row is posted, in pieces: a large file is never held whole.
    QFile file(name);
    if (!platform::openRegularFile(file, why)) return fail(why);
    m_model->LoadFile(at.row(), at.column(), QFileInfo(name).absoluteFilePath(), file.size());
  } else {
    const std::optional<QByteArray> bytes = platform::readRegularFile(name, sqlfile::MaxFileSize, why);
    if (!bytes) return fail(why);
    m_model->SetValue(at.row(), at.column(), db::Value::text(QString::fromUtf8(*bytes)));
  }
  // The panel is refreshed so it shows the newly set value.
  BindMemo();
}

void TLiveQueryForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The keys are for the rows, not for the first button of the navigator.
  DBGrid->setFocus();
}

void TLiveQueryForm::done(int result) {
  // close() and reject() end here; Yes posts and keeps the window open if the post is refused, No
  // drops the edit, and Cancel or dismissing the question keeps the window open.
  if (m_model && m_model->State() != TLiveModel::TState::Browse) {
    // Closing with an unposted row asks, as users of such grids expect, rather than drop it.
    switch (platform::ui().message(this, windowTitle(), QStringLiteral("Сохранить изменения записи?"),
                                   QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                   QMessageBox::Yes)) {
    case QMessageBox::Yes:
      if (!PostEdit()) return;
      break;
    case QMessageBox::No: m_model->Cancel(); break;
    default: return;
    }
  }
  QDialog::done(result);
}
