#pragma once
// The main window: tool bar, the catalogue panel on the left (filter bar, object tree, status
// bar) and the first query window docked on the right. It owns the program's database
// connection and decides whether the program may close.
#include <QMainWindow>

#include <memory>

#include "catalogue/prcinfo.h"
#include "db/connection.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;
class StatusPanels;
class TConnectForm;
class TEditForm;
class TPrcTreeModel;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The one database connection of the main window.
  db::Connection DB;

  // Long-lived windows, created once with the main window.
  TConnectForm* ConnectForm = nullptr;
  TEditForm* EditForm = nullptr;

  // Main action list.
  QList<QAction*> MainActionList;
  QAction* actConnect = nullptr;
  QAction* actNew = nullptr;
  QAction* actRefresh = nullptr;
  QAction* actOpen = nullptr;
  QAction* actSave = nullptr;
  QAction* actCompare = nullptr;
  QAction* actExit = nullptr;
  QAction* actHelp = nullptr;
  QAction* actShowAllWnd = nullptr;
  QAction* actShowTables = nullptr;

  // Pop-up menu of the object tree.
  QMenu* MenuPrcVT = nullptr;
  QAction* mnSelectNode = nullptr;
  QAction* mnFindNext = nullptr;
  QAction* mnFindPrevious = nullptr;
  QAction* mnNewEdit = nullptr;
  QAction* mnObjRunCode = nullptr;
  QAction* mnExpand = nullptr;
  QAction* mnReloadInfo = nullptr;
  QAction* mnFilter = nullptr;
  QAction* mnResetFilter = nullptr;
  QAction* mnCollapseAll = nullptr;
  // Pop-up menu of the name box.
  QMenu* MenuPrcName = nullptr;
  QAction* mnAddBookmark = nullptr;
  QAction* mnDeleteBookmark = nullptr;
  // Drop-down of the window-list button.
  QMenu* MenuWndButton = nullptr;
  QAction* mnShowAllWnd = nullptr;
  QAction* mnCloseForms = nullptr;

  QToolButton* tbWindows = nullptr;
  QWidget* FilterBar = nullptr;
  QComboBox* cbPrcName = nullptr;
  QComboBox* cbOwner = nullptr;
  QToolButton* btnFilter = nullptr;
  QLineEdit* edFile = nullptr;
  QTreeView* PrcVT = nullptr;
  StatusPanels* MainStatusBar = nullptr;
  QWidget* PanelEdit = nullptr;

  // The catalogue.
  TPrcList PrcList;
  TPrcDict PrcDict;
  TFilter Filter;
  bool FStopLoading = false;

  // Suspends every action (short-cuts included) and disables the filter bar and the tree
  // while a long load runs on this thread; false restores them.
  void FreezeForm(bool FlFreeze);
  bool IsFrozen() const { return m_frozen; }
  // True while any query window runs a query.
  bool IsActiveQuery() const;
  // Every query window, the docked one first.
  QList<TEditForm*> EditForms() const;
  void ShowStatusBarInfo();
  int SelCount() const { return FSelCount; }
  void SetSelCount(int value);

  void LoadGlobalSettings();
  void SaveGlobalSettings();

  // Connection state (connection/connectstate.cpp).
  void actConnectExecute();
  void OnConnectStateChanged();
  bool CheckConnect();
  // Opens DB on a ready connection string (command line), reporting a failure in the
  // application's error box.
  bool ConnectWith(const QString& connectionString);

  // Catalogue load; reads the procedures and functions after a connection.
  void LoadObjList();
  // The entry of the tree's focused node, or null (catalogue tree).
  TPrcInfo* FocusedPrcInfo() const;

  // --- catalogue (catalogue/): load, tree, object list file ---
  TPrcTreeModel* PrcModel = nullptr;
  // Empties the catalogue and everything shown from it.
  void ClearContent();
  void actRefreshExecute();
  // Looks up the entries that info calls (on first expansion of one of its nodes).
  void FindSubPrcs(TPrcInfo* info);
  // Repaints every node that shows info, after the entry was changed in place.
  void PrcInfoChanged(TPrcInfo* info);
  void mnExpandClick();
  void mnCollapseAllClick();
  void actSaveExecute();
  void actOpenExecute();
  // Writes the entries the tree shows, in its order; throws with the error's text.
  void SavePrcList(const QString& FileName);
  // Replaces the catalogue with the file's entries; false (after the error box) on failure.
  bool LoadFromFile(const QString& FileName);
  void ResetFilter();
  void SetComboWidth(QComboBox* ACombo);
  // --- end of catalogue block ---
  // Opening objects: the docked preview, a new window, re-reading from the server.
  void ShowDefinition(TPrcInfo* info);
  void mnNewEditClick();
  void mnReloadInfoClick();

  void actNewExecute();

  // Ends the process at once when queries do not stop at closing; tests replace it.
  static void (*ForcedExit)(int code);

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void CreateActions();
  void CreateToolBar();
  void CreateMenus();
  void CreateLeftPanel(QWidget* parent);
  void SetupPrcVT();
  void FocusNode(const QModelIndex& index);
  void StopQueriesAtExit();

  int FSelCount = 0;
  bool m_frozen = false;
  bool m_settingsLoaded = false;
};

// The single main window of the program.
extern TMainForm* MainForm;
