#pragma once
// The data side of the tables window: the first rows of one table or view in a read-only
// grid, ordered on the server by a clicked title, with a memo pane for long values, and the
// information statements of the list's context menu. It knows the table only by the few
// fields below, so that it needs nothing of the catalogue.
#include <QString>
#include <QWidget>

class QMenu;
class TConnectionService;

struct TTableRef {
  qint32 ObjectID = 0;
  QString Owner;
  QString Name;
  bool IsView = false;

  QString GetKey() const { return QStringLiteral("[%1].[%2]").arg(Owner, Name); }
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

  // Adds the information items to the list's context menu; UpdateTableMenu enables them for
  // the focused table (null: all disabled). The items' statements open query windows through
  // RunRequested and DefinitionShown.
  void FillTableMenu(QMenu* menu);
  void UpdateTableMenu(QMenu* menu, const TTableRef* focused);

signals:
  // A new query window is to hold the statement and run it.
  void RunRequested(const QString& sql);
  // A new query window is to hold the view's definition, not run.
  void DefinitionShown(const QString& text);
  // "Закрыть": the tables window hides.
  void CloseRequested();

private:
  TConnectionService& m_connection;
};
