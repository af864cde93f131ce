/*
 * Shows up to a thousand rows of one table in a grid, under a bar of refresh, close and memo
 * buttons, with a memo pane that shows the whole value of the current column. ShowData is the way
 * in: it calls Load, which unbinds the old model, builds the query from the connection's dialect
 * and fetches aside with FetchRows. It then binds a new model, sizes the columns and binds the
 * memo. A request that comes while a fetch runs is kept in m_pending and cancels that fetch;
 * ShowData's loop then loads it. AddCommands registers the table menu's and the grid menu's
 * commands; until it is called, m_commands is null and no command state is refreshed.
 */
#include "results/tabledata.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "common/background.h"
#include "common/commands.h"
#include "common/utils.h"
#include "connection/connectionservice.h"
#include "db/cursor.h"
#include "platform/cursorguard.h"
#include "platform/regularfile.h"
#include "platform/ui.h"
#include "results/heldset.h"
#include "results/resultmodel.h"

namespace {

// Both the most rows FetchRows keeps and the limit written into the query.
constexpr int kRows = 1000;
// Pixels; also caps the number of characters Load measures per column.
constexpr int kMaxColumnWidth = 300;
// The memo pane's height when it is shown while collapsed below half of it.
constexpr int kMemoHeight = 116;
// The memo lays out its text as one block; beyond this a huge value would hold the window
// up for seconds each time the row changes. The file command saves the whole value.
constexpr qsizetype kMemoChars = 1 << 20;

// Runs aside: the rows of the statement's first result set, at most kRows, each value as the
// server sent it (texts are not trimmed: the memo and the file show them whole).
void FetchRows(db::Connection& db, const QString& sql, THeldSet& set, QList<db::ColumnInfo>& columns) {
  db::Cursor cursor(db, sql);
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    // Messages and row counts before the first result set are skipped.
    if (e != db::Cursor::Event::ResultSet) continue;
    columns = cursor.columns();
    for (const db::ColumnInfo& c : std::as_const(columns)) {
      set.TypeList.append(c.type);
      set.ColList.append(c.name);
    }
    // Reading stops at kRows rows or at the cursor's end; rows beyond the limit are never fetched.
    for (int n = 0; n < kRows && cursor.fetch(); ++n) {
      set.AppendRow();
      for (int j = 0; j < set.ColCount(); ++j) set.SetLast(j, cursor.cell(j));
    }
    // Only the first result set is read; any later ones are left unread.
    return;
  }
}

// The message of a failed open as the user reads it: a column type the program cannot
// show is named, the rest is the server's own text.
QString DataErrorText(const QString& message) {
  static const QRegularExpression unknownType(
      QStringLiteral("^Field .* is of an unknown type$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // The whole message must match, in any case and across line breaks; only then is it replaced by
  // a fixed text naming the type.
  return unknownType.match(message).hasMatch() ? QStringLiteral("Тип sql_variant не поддерживается.") : message;
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}

} // namespace

void TDataGrid::keyPressEvent(QKeyEvent* e) {
  // Only plain Ctrl+C is taken; it goes to CopyValue, which copies the full value instead of the
  // view's own copy. Other keys reach the table view.
  if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_C) {
    emit CopyRequested();
    return;
  }
  if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_P) {
    emit MemoToggleRequested();
    return;
  }
  QTableView::keyPressEvent(e);
}

TTableData::TTableData(TConnectionService& connection, QWidget* parent) : QWidget(parent), m_connection(connection) {
  setObjectName(QStringLiteral("PanelData"));
  CreateControls();
}

TTableData::~TTableData() {
  // A fetch still running aside would fill rows nobody shows; the frame waiting for it
  // finds this window gone and leaves.
  if (m_loading) m_connection.DB.cancel();
}

void TTableData::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QWidget(this);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(2, 2, 2, 2);
  btnRefresh = MakeButton(bar, "btnRefresh", QStringLiteral("Обновить"), QStringLiteral("Обновить (F5)"));
  btnClose = MakeButton(bar, "btnClose", QStringLiteral("Закрыть"), QStringLiteral("Закрыть (Shift+Esc)"));
  btnMemo = MakeButton(bar, "btnMemo", QStringLiteral("MEMO"), QStringLiteral("MEMO (Ctrl+P)"));
  btnMemo->setCheckable(true);
  barLayout->addWidget(btnRefresh);
  barLayout->addWidget(btnClose);
  barLayout->addWidget(btnMemo);
  barLayout->addStretch();
  layout->addWidget(bar);
  connect(btnRefresh, &QToolButton::clicked, this, &TTableData::Refresh);
  connect(btnClose, &QToolButton::clicked, this, &TTableData::CloseRequested);
  connect(btnMemo, &QToolButton::toggled, this, &TTableData::ShowMemo);

  // The splitter shows its handle only while the memo pane above it is shown.
  SplitterMemo = new QSplitter(Qt::Vertical, this);
  SplitterMemo->setObjectName(QStringLiteral("SplitterMemo"));
  SplitterMemo->setChildrenCollapsible(false);
  PanelMemo = new QWidget(SplitterMemo);
  PanelMemo->setObjectName(QStringLiteral("PanelMemo"));
  auto* memoLayout = new QVBoxLayout(PanelMemo);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  DBMemo = new QPlainTextEdit(PanelMemo);
  DBMemo->setObjectName(QStringLiteral("DBMemo"));
  DBMemo->setReadOnly(true);
  DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  DBMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont memoFont(QStringLiteral("Courier New"));
  memoFont.setPixelSize(13);
  memoFont.setBold(true);
  DBMemo->setFont(memoFont);
  memoLayout->addWidget(DBMemo);
  PanelMemo->hide();

  DBGrid = new TDataGrid(SplitterMemo);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  DBGrid->setSortingEnabled(false);
  DBGrid->setWordWrap(false);
  QFont gridFont = DBGrid->font();
  gridFont.setPixelSize(11);
  gridFont.setBold(true);
  DBGrid->setFont(gridFont);
  QPalette gridPalette = DBGrid->palette();
  gridPalette.setColor(QPalette::Text, QColor(0x60, 0, 0));
  DBGrid->setPalette(gridPalette);
  QFont titleFont = DBGrid->horizontalHeader()->font();
  titleFont.setPixelSize(13);
  titleFont.setBold(true);
  DBGrid->horizontalHeader()->setFont(titleFont);
  DBGrid->horizontalHeader()->setSectionsClickable(true);
  DBGrid->horizontalHeader()->setHighlightSections(false);
  DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 4);
  // A title click reloads the same table ordered by that column. A copy is passed so the pointer
  // does not point into m_table, which Load reassigns.
  connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (!m_model || !m_table) return;
    const TTableRef table = *m_table;
    ShowData(&table, m_model->RecList().ColList.value(section));
  });
  connect(DBGrid, &TDataGrid::CopyRequested, this, &TTableData::CopyValue);
  // Toggling the button fires its toggled signal, so Ctrl+P takes the same path as a click,
  // through ShowMemo.
  connect(DBGrid, &TDataGrid::MemoToggleRequested, btnMemo, &QToolButton::toggle);
  SplitterMemo->addWidget(PanelMemo);
  SplitterMemo->addWidget(DBGrid);
  // The grid takes all extra height, so a window resize leaves the memo's size alone.
  SplitterMemo->setStretchFactor(1, 1);
  layout->addWidget(SplitterMemo, 1);

  MenuGrid = new QMenu(this);
  MenuGrid->setObjectName(QStringLiteral("MenuGrid"));
  DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The commands' enabled states are refreshed before the menu shows them.
    MenuGridPopup();
    MenuGrid->popup(DBGrid->viewport()->mapToGlobal(pos));
  });

  DataPanel = new QLabel(this);
  DataPanel->setObjectName(QStringLiteral("DataPanel"));
  QPalette statusPalette = DataPanel->palette();
  statusPalette.setColor(QPalette::WindowText, QColor(0, 0x80, 0));
  DataPanel->setPalette(statusPalette);
  QFont statusFont = DataPanel->font();
  statusFont.setBold(true);
  DataPanel->setFont(statusFont);
  DataPanel->setTextFormat(Qt::PlainText);
  DataPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  DataPanel->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(DataPanel);
}

void TTableData::Unbind() {
  m_memoColumn = -1;
  DBMemo->clear();
  // The view makes a selection model for every model it gets and leaves the old one to us.
  QItemSelectionModel* selection = DBGrid->selectionModel();
  DBGrid->setModel(nullptr);
  delete selection;
  delete m_model;
  m_model = nullptr;
  m_types.clear();
  m_sizes.clear();
  m_queryText.clear();
  DataPanel->clear();
}

void TTableData::ShowData(const TTableRef* table, const QString& columnName) {
  Request request{table ? std::optional<TTableRef>(*table) : std::nullopt, columnName};
  // Only the latest request is kept; the cancel ends the running fetch, its Load returns early,
  // and the loop below picks up the pending request.
  if (m_loading) {
    // The list moved on while rows came: the fetch under way gives way to this one.
    m_pending = std::move(request);
    m_connection.DB.cancel();
    return;
  }
  QPointer<TTableData> self(this);
  // A Load can come back with m_pending set by a nested ShowData during its wait. The loop loads
  // requests until none is left, and leaves at once if the window was destroyed meanwhile.
  for (std::optional<Request> next = std::move(request); next;) {
    const Request current = std::move(*next);
    m_pending.reset();
    Load(current);
    if (!self) return;
    next = std::move(m_pending);
    m_pending.reset();
  }
}

void TTableData::Refresh() {
  // A copy, because Load assigns m_table while the request is being built from it.
  const std::optional<TTableRef> table = m_table;
  ShowData(table ? &*table : nullptr);
}

void TTableData::Clear() {
  // With no table, Load only unbinds, which empties the side.
  m_table.reset();
  ShowData(nullptr);
}

void TTableData::Load(const Request& request) {
  // The last shown query, kept before Unbind clears it, decides the sort direction below.
  const QString previous = m_queryText;
  Unbind();
  m_table = request.table;
  // m_table is set even when the connection check fails, so Refresh can try the same table again.
  if (!request.table || !m_connection.CheckConnect(this)) return;

  db::Connection& db = m_connection.DB;
  const db::Dialect& dialect = db.dialect();
  const TTableRef& table = *request.table;
  QString sql = dialect.tableRowsQuery(table.Owner, table.Name, kRows, {});
  if (!request.column.isEmpty()) {
    // Repeated clicks on one title alternate the direction; anything else starts ascending.
    const QString column = dialect.columnReference(request.column);
    sql = dialect.tableRowsQuery(table.Owner, table.Name, kRows, column);
    // Example: the first click on column A gives the query ordered by A. A second click finds that
    // query in previous and orders by A desc. A third click compares with the desc query, finds no
    // match and goes ascending again.
    if (previous.trimmed() == sql)
      sql = dialect.tableRowsQuery(table.Owner, table.Name, kRows, column + QStringLiteral(" desc"));
  }

  auto set = std::make_unique<THeldSet>();
  QList<db::ColumnInfo> columns;
  QString error;
  bool failed = false;
  QPointer<TTableData> self(this);
  {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    // While m_loading is set, the table commands turn disabled and Esc cancels; Update makes the
    // menus show that at once.
    m_loading = true;
    if (m_commands) m_commands->Update();
    try {
      THeldSet* rows = set.get();
      RunAside([&db, &sql, rows, &columns] { FetchRows(db, sql, *rows, columns); },
               [self](bool held) {
                 if (self) emit self->FreezeRequested(held);
               });
    } catch (const db::Error& e) {
      failed = true;
      // A cancelled fetch counts as failed but leaves no message.
      if (!e.isCancelled()) error = e.message();
    } catch (const std::exception& e) {
      failed = true;
      error = QString::fromUtf8(e.what());
    }
    // The window was destroyed during the wait; none of its members may be touched.
    if (!self) return;
    m_loading = false;
    if (m_commands) m_commands->Update();
  }
  // A fetch given up for another request, or stopped by the user, leaves the side empty
  // without a word; an error of the server is reported and leaves it empty too.
  if (m_pending || failed) {
    // A pending request always wins silently, since ShowData's loop loads it next.
    if (!m_pending && !error.isEmpty())
      platform::showError(this, QStringLiteral("Невозможно отобразить данные:"), DataErrorText(error));
    return;
  }

  QStringList hints;
  for (const db::ColumnInfo& c : std::as_const(columns)) {
    hints << (IsDecimalType(c.type)
                  ? QStringLiteral("%1 [%2.%3]").arg(FieldTypeName(c.type)).arg(c.precision).arg(c.scale)
                  : QStringLiteral("%1 [%2]").arg(FieldTypeName(c.type)).arg(c.size));
    // Types and sizes are kept per column for LongColumn.
    m_types << c.type;
    m_sizes << c.size;
  }
  m_model = new TResultModel(std::move(set), hints, this);
  DBGrid->setModel(m_model);
  connect(DBGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previousIndex) {
            // A move to another column rebinds the memo; a move within the column only refreshes
            // its text.
            if (current.column() != previousIndex.column()) BindMemo(current.column());
            else
              UpdateMemoText();
          });

  // A column as wide as its title or its longest shown text, but no wider than 300 pixels.
  QHeaderView* header = DBGrid->horizontalHeader();
  const QFontMetrics cells(DBGrid->font());
  const QFontMetrics titles(header->font());
  const int charWidth = cells.horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < m_model->columnCount(); ++c) {
    qsizetype longest = 0;
    // The scan stops once the longest text already reaches the cap. With a digit 7 pixels wide,
    // that is 43 characters.
    for (int r = 0; r < m_model->rowCount() && longest * charWidth < kMaxColumnWidth; ++r)
      longest = qMax(longest, m_model->VTGetText(r, c).size());
    // Example with 7-pixel digits: a title 50 wide asks for 66, and ten characters ask for 78, so
    // the column gets 78. Sixty characters would ask for 428, which is cut to 300.
    const int wanted = qMax(titles.horizontalAdvance(m_model->RecList().ColList.value(c)) + 16,
                            int(qMin<qsizetype>(longest, kMaxColumnWidth)) * charWidth + 8);
    header->resizeSection(c, qMin(wanted, kMaxColumnWidth));
  }

  // m_queryText is set only after a successful load, so after a failure the next title click
  // starts ascending.
  m_queryText = sql;
  DataPanel->setText(sql);
  if (m_model->rowCount() > 0 && m_model->columnCount() > 0) DBGrid->setCurrentIndex(m_model->index(0, 0));
  // The memo starts on the first column, or unbound when the table has none.
  BindMemo(m_model->columnCount() > 0 ? 0 : -1);
}

void TTableData::ShowMemo() {
  if (btnMemo->isChecked()) {
    PanelMemo->show();
    const QList<int> sizes = SplitterMemo->sizes();
    // A pane below 58 pixels is set back to 116, and the grid gets the rest, at least 1 pixel.
    if (sizes.value(0) < kMemoHeight / 2) {
      const int total = sizes.value(0) + sizes.value(1);
      SplitterMemo->setSizes({kMemoHeight, qMax(total - kMemoHeight, 1)});
    }
  } else {
    PanelMemo->hide();
  }
  if (m_model) {
    const QModelIndex current = DBGrid->currentIndex();
    BindMemo(current.isValid() ? current.column() : 0);
  } else {
    BindMemo(-1);
  }
}

void TTableData::BindMemo(int column) {
  // Any column out of range, or no model, leaves the memo unbound at -1, which clears its text.
  m_memoColumn = m_model && column >= 0 && column < m_model->columnCount() ? column : -1;
  UpdateMemoText();
}

void TTableData::UpdateMemoText() {
  // The memo is bound while hidden too; its text is made only where it can be seen.
  if (!PanelMemo->isVisibleTo(this)) return;
  const QModelIndex current = DBGrid->currentIndex();
  if (!m_model || m_memoColumn < 0 || !current.isValid()) {
    DBMemo->clear();
    return;
  }
  QString text = m_model->FullText(m_model->HeldRow(current.row()), m_memoColumn);
  // Example: a value of 2,000,000 characters shows its first 1,048,576 and then " <...>".
  if (text.size() > kMemoChars) text = text.left(kMemoChars) + QStringLiteral(" <...>");
  DBMemo->setPlainText(text);
}

void TTableData::CopyValue() {
  const QModelIndex current = DBGrid->currentIndex();
  if (!m_model || !current.isValid()) return;
  QApplication::clipboard()->setText(m_model->FullText(m_model->HeldRow(current.row()), current.column()));
}

bool TTableData::LongColumn(int column) const {
  const int type = m_types.value(column);
  switch (type) {
  case typecode::LongVarChar:
  case typecode::LongVarWChar:
  case typecode::LongVarBinary: return true;
  case typecode::Char:
  case typecode::VarChar:
  case typecode::WChar:
  case typecode::VarWChar:
  case typecode::Binary:
  case typecode::VarBinary: {
    // A "max" column is described without a size, or with one beyond any row's page.
    const qint64 size = m_sizes.value(column);
    // Example: varchar(100) reports 100 and is not long; a size of 0 or 8001 counts as long.
    return size <= 0 || size > 8000;
  }
  default: return false;
  }
}

void TTableData::MenuGridPopup() {
  if (m_commands) m_commands->Update();
}

void TTableData::mnSaveFieldClick() {
  const QModelIndex current = DBGrid->currentIndex();
  // The same rule as the command's enabled check, so a call from elsewhere cannot save a short
  // column.
  if (!m_model || !current.isValid() || !LongColumn(current.column())) return;
  const QString fileName = platform::ui().saveFileName(this, QStringLiteral("Сохранить в файл"), {}, {}, {});
  if (fileName.isEmpty()) return;
  QString why;
  if (!platform::checkSaveTarget(fileName, why))
    return platform::showException(this, QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, why));
  const db::CellRef cell = m_model->RecList().Cell(m_model->HeldRow(current.row()), current.column());
  QByteArray bytes;
  // Binary values are written byte for byte; a null gives an empty file, and any other kind is
  // written as the UTF-8 of its full text.
  if (cell.kind == db::Value::Kind::Bytes) bytes = cell.bytes.toByteArray();
  else if (cell.kind != db::Value::Kind::Null)
    bytes = m_model->FullText(m_model->HeldRow(current.row()), current.column()).toUtf8();
  // Written beside the target and renamed over it at the end: a failure leaves the old file
  // (or none) rather than a part of the value.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    platform::showException(this, QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    return;
  }
}

void TTableData::AddCommands(TCommandTable& table, QMenu* tableMenu) {
  m_commands = &table;
  using Item = db::Dialect::TableInfo;
  // None of these commands has a shortcut of its own.
  auto command = [](const char* name, const char* caption, std::function<void()> run, std::function<bool()> enabled) {
    return MakeCommand(name, caption, "", std::move(run), std::move(enabled));
  };
  // Each info command is enabled and run for the table focused in the list, not the one shown in
  // the grid.
  auto info = [&](const char* name, const char* caption, Item item) {
    return command(
        name, caption, [this, item] { RunInfo(item); }, [this, item] { return TableItemOn(item); });
  };
  std::vector<TCommand> items;
  items.push_back(info("mnSPColumns", "sp_columns", Item::Columns));
  items.push_back(info("mnSPIndex", "sp_helpindex", Item::Indexes));
  items.push_back(info("mnSPTrigger", "sp_helptrigger", Item::Triggers));
  items.push_back(info("mnSPTablePrivileges", "sp_table_privileges", Item::Privileges));
  items.push_back(info("mnSPSpaceUsed", "sp_spaceused", Item::SpaceUsed));
  items.push_back(info("mnSPHelp", "sp_help", Item::Help));
  items.push_back(info("mnSysTables", "sys.tables", Item::CatalogueRow));
  items.push_back(command(
      "mnSelect", "select <...> from", [this] { mnSelectClick(); }, [this] { return m_menuTable && !m_loading; }));
  items.push_back(command(
      "mnDefinition", "Показать определение", [this] { mnDefinitionClick(); },
      [this] { return m_menuTable && !m_loading && m_menuTable->IsView; }));
  // Each command goes into the table, and its action into the table menu.
  for (TCommand& c : items) tableMenu->addAction(table.Add(std::move(c)));

  MenuGrid->addAction(table.Add(command(
      "mnSaveField", "Сохранить в файл", [this] { mnSaveFieldClick(); },
      [this] {
        const QModelIndex current = DBGrid->currentIndex();
        return m_model && current.isValid() && LongColumn(current.column());
      })));
  // Esc anywhere in the window while rows come: the user gave up waiting for them.
  TCommand stop = command(
      "actStopFetch", "",
      [this] {
        if (m_loading) m_connection.DB.cancel();
      },
      [this] { return m_loading; });
  // The Esc shortcut works only within this window and is enabled only while a fetch runs.
  stop.key = QKeySequence(Qt::Key_Escape);
  stop.in = this;
  table.Add(std::move(stop));
}

void TTableData::SetMenuTable(const TTableRef* focused) {
  m_menuTable = focused ? std::optional<TTableRef>(*focused) : std::nullopt;
  // Update lets the menu's items follow the focused table at once.
  if (m_commands) m_commands->Update();
}

bool TTableData::TableItemOn(db::Dialect::TableInfo item) const {
  if (!m_menuTable || m_loading) return false;
  const TTableRef& t = *m_menuTable;
  // An item is enabled only when the dialect has a query for it. The catalogue row is never
  // offered for a view.
  return !m_connection.DB.dialect().tableInfoQuery(item, t.Owner, t.Name, t.ObjectID).isEmpty() &&
         (item != db::Dialect::TableInfo::CatalogueRow || !t.IsView);
}

void TTableData::RunSPProc(const QString& sql) {
  // Empty SQL, a running fetch or a failed connection check emits nothing.
  if (sql.isEmpty() || m_loading || !m_connection.CheckConnect(this)) return;
  emit RunRequested(sql);
}

void TTableData::RunInfo(db::Dialect::TableInfo item) {
  if (!m_menuTable || m_loading || !m_connection.CheckConnect(this)) return;
  const TTableRef& t = *m_menuTable;
  const QString sql = m_connection.DB.dialect().tableInfoQuery(item, t.Owner, t.Name, t.ObjectID);
  if (!sql.isEmpty()) emit RunRequested(sql);
}

void TTableData::mnSelectClick() {
  if (!m_menuTable) return;
  // The select lists the shown grid's columns; with nothing shown, the list is empty.
  const QStringList fields = m_model ? m_model->RecList().ColList : QStringList();
  const TTableRef& t = *m_menuTable;
  RunSPProc(m_connection.DB.dialect().tableSelectText(t.Owner, t.Name, fields));
}

void TTableData::mnDefinitionClick() {
  if (!m_menuTable || !m_menuTable->IsView || m_loading || !m_connection.CheckConnect(this)) return;
  const TTableRef& t = *m_menuTable;
  db::Connection& db = m_connection.DB;
  try {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    const QList<QList<db::Value>> rows = db.query(db.dialect().viewDefinitionQuery(t.Owner, t.Name, t.ObjectID));
    // The first column of the first row is the definition; with no rows an empty text is emitted.
    emit DefinitionShown(rows.isEmpty() ? QString() : rows.first().value(0).toString());
  } catch (const std::exception& e) {
    platform::showException(this, QString::fromUtf8(e.what()));
  }
}
