#pragma once
// The data side of the tables window: the first rows of one table or view in a read-only
// grid, ordered on the server by a clicked title, with a memo pane for long values, and the
// information statements of the list's context menu. It knows the table only by the few
// fields below, so that it needs nothing of the catalogue.
#include <QString>
#include <QTableView>
#include <QWidget>

#include <optional>

#include "db/dialect.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class TCommandTable;
class TConnectionService;
class TResultModel;

struct TTableRef {
  qint32 ObjectID = 0;
  QString Owner;
  QString Name;
  bool IsView = false;

  QString GetKey() const { return QStringLiteral("[%1].[%2]").arg(Owner, Name); }
};

// The read-only grid of the data side; its keys are the data side's (DBGridKeyDown).
class TDataGrid : public QTableView {
  Q_OBJECT
public:
  using QTableView::QTableView;

signals:
  void CopyRequested();
  void MemoToggleRequested();

protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class TTableData : public QWidget {
  Q_OBJECT
public:
  explicit TTableData(TConnectionService& connection, QWidget* parent = nullptr);
  ~TTableData() override;

  // Shows the first 1000 rows of the table, ordered by columnName when it is not empty;
  // null empties the data side.
  void ShowData(const TTableRef* table, const QString& columnName = {});
  // Shows the rows of the table shown last again, without ordering ("Обновить", F5).
  void Refresh();
  // Empties the data side (the list's filter hid the table shown).
  void Clear();

  // Adds the data side's commands to its window's table: the information items go into the
  // list's context menu (tableMenu), "Сохранить в файл" into the grid's, and Esc stops a
  // fetch. The items' statements open query windows through RunRequested and
  // DefinitionShown.
  void AddCommands(TCommandTable& table, QMenu* tableMenu);
  // The entry the list's menu is about to open for (null: none), which its items' rules and
  // statements read.
  void SetMenuTable(const TTableRef* focused);

  // Whether rows are being fetched now (the fetch runs aside; Esc stops it).
  bool Loading() const { return m_loading; }
  // The model of the rows shown, null while nothing is shown.
  TResultModel* DataModel() const { return m_model; }
  // The column the memo is bound to, -1 when unbound.
  int MemoColumn() const { return m_memoColumn; }

  // The grid's context menu as it is about to open: its one item is set for the cell.
  void MenuGridPopup();

  TDataGrid* DBGrid = nullptr;
  QPlainTextEdit* DBMemo = nullptr;
  QWidget* PanelMemo = nullptr;
  QSplitter* SplitterMemo = nullptr;
  QLabel* DataPanel = nullptr;
  QToolButton* btnRefresh = nullptr;
  QToolButton* btnClose = nullptr;
  QToolButton* btnMemo = nullptr;
  QMenu* MenuGrid = nullptr;

signals:
  // A new query window is to hold the statement and run it.
  void RunRequested(const QString& sql);
  // A new query window is to hold the view's definition, not run.
  void DefinitionShown(const QString& text);
  // "Закрыть": the tables window hides.
  void CloseRequested();
  // A fetch outlasted a moment (true) and has ended (false): nothing else may use the
  // connection meanwhile.
  void FreezeRequested(bool freeze);

private:
  struct Request {
    std::optional<TTableRef> table;
    QString column;
  };
  void CreateControls();
  void Unbind();
  // One request, fetched aside; false when the fetch was stopped or superseded.
  void Load(const Request& request);
  void ShowMemo();
  void BindMemo(int column);
  void UpdateMemoText();
  void CopyValue();
  // The focused entry's statement for a menu item, to a new query window.
  void RunSPProc(const QString& sql);
  void RunInfo(db::Dialect::TableInfo item);
  void mnSaveFieldClick();
  // Whether the information item has a statement for the entry the menu is open for.
  bool TableItemOn(db::Dialect::TableInfo item) const;
  void mnSelectClick();
  void mnDefinitionClick();
  bool LongColumn(int column) const;

  TConnectionService& m_connection;
  TCommandTable* m_commands = nullptr;
  TResultModel* m_model = nullptr;
  QList<int> m_types;
  QList<qint64> m_sizes;
  int m_memoColumn = -1;
  // The table shown (or asked for) last, for Refresh and the title clicks.
  std::optional<TTableRef> m_table;
  QString m_queryText;
  // The entry the list's menu was opened for.
  std::optional<TTableRef> m_menuTable;

  bool m_loading = false;
  // A request that came while rows were being fetched: it replaces that fetch.
  std::optional<Request> m_pending;
};
