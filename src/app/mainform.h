#pragma once
// The main window: tool bar, the catalogue panel on the left and the first query window
// docked on the right. It composes the program: it owns the connection service and the
// catalogue, makes the windows and wires what one window asks of another. It decides
// whether the program may close.
//
// A command that lives in a panel or a window is reached there: the main window wires its
// actions and the other windows' signals to it and passes nothing on itself.
#include <QMainWindow>

#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/catalogueload.h"
#include "common/commands.h"
#include "connection/connectionservice.h"
#include "editor/editshared.h"

class QAction;
class QComboBox;
class QMenu;
class TCataloguePanel;
class TCompareForm;
struct TCompareSide;
class TConnectForm;
class TEditForm;
class TEditListForm;
class THelpForm;
class THistoryForm;
namespace history {
class Recorder;
}
class TViewCellForm;
class TObjListForm;
class TWindowSwitch;
class TPrcInfo;
class TTableForm;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // recorder: the query history every query window's runs go to (the program's, made before
  // this window and gone after it); none records nothing.
  explicit TMainForm(history::Recorder* recorder = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The program's connection (DB) and catalogue (PrcList, PrcDict, Filter).
  TConnectionService Connection;
  TCatalogue Catalogue;
  // The catalogue's loads and their stop (Esc); the panel and the tables window listen.
  TCatalogueLoad CatalogueLoad{Catalogue, Connection};
  // What every query window gets: completion, the search history, the template popup. The
  // windows go before it (the destructor frees them).
  TEditShared EditShared;

  // Long-lived windows and panels, created once with the main window.
  TCataloguePanel* CataloguePanel = nullptr;
  TConnectForm* ConnectForm = nullptr;
  TEditForm* EditForm = nullptr;
  // The one value viewer, which every result grid opens.
  TViewCellForm* ViewCellForm = nullptr;
  // Name completion's popup, shared by every query window.
  TObjListForm* ObjListForm = nullptr;
  // The tables window, hidden until actShowTables.
  TTableForm* TableForm = nullptr;

  // The window list and the help window (mainformwindows.cpp).
  TEditListForm* EditListForm = nullptr;
  THelpForm* HelpForm = nullptr;
  // The query history (mainformhistory.cpp): made at its first showing.
  THistoryForm* HistoryForm = nullptr;
  // The query windows besides the docked one, most recently activated first.
  QList<TEditForm*> ListedForms() const;

  // The window's commands (section "main" of the keys file); their keys work in every window
  // of the program.
  TCommandTable& Commands() { return *m_commands; }

  // Suspends every action (short-cuts included) and the catalogue panel while a long load
  // runs on this thread; false restores them.
  void FreezeForm(bool FlFreeze);
  bool IsFrozen() const { return m_frozen; }
  // True while any query window runs a query.
  bool IsActiveQuery() const;
  // Every query window, the docked one first.
  QList<TEditForm*> EditForms() const;

  void SaveGlobalSettings();

  // Opens the connection on a ready connection string (command line), reporting a failure
  // in the application's error box, and loads the catalogue.
  bool ConnectWith(const QString& connectionString);

  // A new query window of this window, with EditForm's look; shown by the caller.
  TEditForm* NewEditForm();
  // Opens the SQL file in a new query window and shows it; a file that cannot be read is
  // reported and leaves no window behind (null then).
  TEditForm* OpenInQueryWindow(const QString& fileName);
  // The docked preview shows the entry's source.
  void ShowDefinition(TPrcInfo* info);

  // The catalogue's loads, started from here by a connection and the command line.
  void LoadObjList();
  bool LoadFromFile(const QString& FileName);

  // Ends the process at once when queries do not stop at closing; tests replace it.
  static void (*ForcedExit)(int code);

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  // The one list of the window's commands (mainformcommands.cpp).
  void CreateCommands();
  void CreateToolBar();
  void CreateMenus();
  void LoadGlobalSettings();
  void actConnectExecute();
  void actNewExecute();
  // A new query window holding the text, shown.
  TEditForm* NewEditFormWithText(const QString& text);
  // Opens the tree's focused entry in a new query window.
  void mnNewEditClick();
  // Shows the tables window, restored when minimised.
  void actShowTablesExecute();
  void actHistoryExecute();
  // The "Окна" menu: its fixed items, then one item per listed window.
  void MenuWndButtonPopup();
  // Asks every listed window to close, the least recently used first; a window that
  // refuses stays and the others are still asked.
  void mnCloseFormsClick();
  void actShowAllWndExecute();
  // Shows the help page with the keys in force.
  void actHelpExecute();
  // "Сравнить" (mainformcompare.cpp): the list shown against an object list file, or a list
  // from a file against the connected database. The file is A (before), the database B.
  void actCompareExecute();
  // A compare window of the list shown and the file (empty: the database); null after the
  // error box, or when a load was stopped.
  TCompareForm* CompareShownWith(const QString& fileName);
  void CreateWindowList();
  void WireCatalogue();
  void WireTables();
  // A query window's results reach the value viewer.
  void WireResults(TEditForm* form);
  // The window's part of a change of the connection: caption and the refresh.
  void ConnectionChanged();
  void StopQueriesAtExit();
  // The catalogue of the connected database read for a comparison, frozen like a load;
  // null after the error box or the user's stop.
  std::unique_ptr<TCompareSide> ReadServerSide();
  // Once for every query window whose text would be lost: save them all, drop them, or stay.
  bool AskToSaveAll();

  TCommandTable* m_commands = nullptr;
  // The window list with its key hook.
  TWindowSwitch* m_windowSwitch = nullptr;
  // Drop-down of the window-list button.
  QMenu* m_windowMenu = nullptr;
  bool m_frozen = false;
  // Whether the last load from the server found tables (the tables window has something).
  bool m_hasTables = false;
  bool m_settingsLoaded = false;
};
