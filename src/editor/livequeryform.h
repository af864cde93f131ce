#pragma once
// The live query window: the rows of one query in an editable grid with a record
// navigator, a text panel for one field, and a field's value saved to or loaded from a
// file. Modal; the query window that opens it waits until it is closed.
#include <QDialog>
#include <QPointer>
#include <QTableView>

#include <atomic>
#include <functional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class TCommandTable;
class TConnectionService;
class TLiveModel;
class TLiveQueryForm;

// The grid (DBGrid): a row left with an unposted edit is posted first, as data-aware grids
// do; a post the server refuses keeps the user on the row.
class TLiveGrid : public QTableView {
  Q_OBJECT
public:
  explicit TLiveGrid(TLiveQueryForm* form);
  // Hands a value still in the cell's editor to the model.
  void CommitEdit();
  // The cell editor the delegate made last; gone once the view has closed it.
  QPointer<QWidget> OpenEditor;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
  TLiveQueryForm* m_form;
  bool m_returning = false;
};

class TLiveQueryForm : public QDialog {
  Q_OBJECT
public:
  TLiveQueryForm(TConnectionService& connection, QWidget* owner);

  // Runs SQL and reads its first result set; throws db::Error. While the server works and
  // rows arrive the window's owner keeps painting and Esc stops the reading (the rows read
  // so far stay, still editable).
  void Open(const QString& SQL);

  // Its commands (section "livequery" of the keys file): the navigator's buttons and the
  // grid's menu, none with a key of its own; the grid's keys are TLiveGrid's.
  TCommandTable& Commands();

  QToolBar* DBNavigator1 = nullptr;
  QLabel* lbRecNo = nullptr;
  QToolBar* ToolBar = nullptr;
  QToolButton* tbMemo = nullptr;
  QToolButton* tbClose = nullptr;
  QSplitter* Splitter = nullptr;
  QPlainTextEdit* DBMemo = nullptr;
  TLiveGrid* DBGrid = nullptr;
  QMenu* MenuGrid = nullptr;

  TLiveModel* Model() const { return m_model; }
  void ShowRecNo();
  void ShowMemo();
  // Posts the edited row; false (after showing the server's error) when it was refused.
  bool PostEdit();
  void tbMemoClick();
  void DBGridColEnter();

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  friend class TLiveGrid;
  void CreateComponents();
  void CreateCommands();
  void mnCopyRecClick();
  void mnSaveFieldClick();
  void mnLoadFieldClick();
  // What the grid's menu items may do at the current cell.
  bool CanCopyRecord() const;
  bool CanSaveField() const;
  bool CanLoadField() const;
  void BindMemo();
  void DBMemoChange();
  void Navigate(int row);
  void Refresh();
  void SizeColumns();
  // Runs a call that may fail on the server; shows its error and says false when it did.
  bool Try(const std::function<void()>& call);

  TConnectionService& m_connection;
  TCommandTable* m_commands = nullptr;
  QString m_sql;
  TLiveModel* m_model = nullptr;
  int m_memoColumn = -1;
  bool m_loadingMemo = false;
  std::atomic<bool> m_stop{false};
  QString m_connectionString; // what a post reconnects to after the connection was lost
  bool m_connectionLost = false;
};
