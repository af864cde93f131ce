#pragma once
// The catalogue panel, the left side of the main window: the filter bar, the object tree
// (PrcVT) over the catalogue, the file a catalogue came from, and the status bar. Its
// commands load, save and re-read the catalogue through the catalogue's load
// (TCatalogueLoad), whose progress and results it shows; it tells the window around it what
// the user does with an entry (focus, open) by signals.
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QComboBox;
class QLineEdit;
class QMenu;
class QModelIndex;
class QToolButton;
class QTreeView;
class StatusPanels;
class TCatalogue;
class TCatalogueLoad;
class TCommandTable;
class TConnectionService;
class TFilterForm;
class TPrcInfo;
class TPrcTreeModel;

class TCataloguePanel : public QWidget {
  Q_OBJECT
public:
  TCataloguePanel(TCatalogueLoad& load, TConnectionService& connection, QWidget* parent);
  ~TCataloguePanel() override;

  TCatalogue& Catalogue;

  QComboBox* cbPrcName = nullptr;
  QComboBox* cbOwner = nullptr;
  QToolButton* btnFilter = nullptr;
  QLineEdit* edFile = nullptr;
  QTreeView* PrcVT = nullptr;
  TPrcTreeModel* PrcModel = nullptr;
  StatusPanels* MainStatusBar = nullptr;
  // The one widget whose drags the name box takes (the docked query window's editor).
  QPointer<QWidget> NameDropSource;

  // The commands of the tree's and the name box's menus (section "catalogue" of the keys
  // file); the keys of the tree's work in the tree.
  TCommandTable& Commands() { return *m_commands; }

  // Reads the catalogue from the server (after the connection test), with progress in the
  // status bar; Esc (the load's RequestStop) ends it. Errors are shown in boxes.
  void LoadObjList();
  // Empties the catalogue and everything shown from it.
  void ClearContent();
  // The main window's commands on the list: reload and put the focus back on the entry it
  // was on; open an object list file the user picks; save the entries shown to one.
  void RefreshList();
  void OpenList();
  void SaveList();
  // Replaces the catalogue with the file's entries; false (after the error box) on failure.
  bool LoadFromFile(const QString& FileName);
  // Where the entries shown came from; the file's full name for a file.
  enum class TListSource { None, Server, File };
  TListSource ListSource() const { return m_listSource; }
  QString ListFile() const;

  // Reads the focused entry again from the server (F5, also the docked preview's).
  void ReloadFocused();
  // Builds the call code of the procedure or function objName (as a call names it) from the
  // server's parameters, and hands it on (RunCodeBuilt); a failure is shown in a box.
  void ShowObjRunCode(const QString& objName);
  // Filters by a text in the sources (from a query window); empty does nothing.
  void MakeFilter(const QString& AStr);
  // Walks every existing row from the focused one to the next (previous) marked entry.
  void FindSelectedNode(bool Back);
  // Shows the top-level rows of the chosen owner that pass the filter (an invalid pattern
  // switches the filter off, with a box), keeps or moves the focus, updates the status bar.
  void ApplyFilter();
  // Switches the filter off; its texts stay for the dialog.
  void ResetFilter();

  void ShowStatusBarInfo();
  int SelCount() const { return FSelCount; }
  void SetSelCount(int value);
  // The entry of the tree's focused node, or null.
  TPrcInfo* FocusedPrcInfo() const;
  // While a long load runs on this thread the filter bar and the tree take no input.
  void SetFrozen(bool frozen);

signals:
  // The tree's focus moved from left to current (either may be null).
  void FocusChanged(TPrcInfo* left, TPrcInfo* current);
  // The entry is to be opened in a new query window.
  void OpenRequested(TPrcInfo* info);
  // The entry was changed in place (re-read) and is to be shown again.
  void EntryChanged(TPrcInfo* info);
  // Everything shown from the catalogue is to go.
  void Cleared();
  // The filter's source text, for the query window's search box to highlight.
  void SearchTextChosen(const QString& text);
  // A call code was built: it is to be shown in a new query window.
  void RunCodeBuilt(const QString& code);
  // A load ended well or the catalogue was emptied: ListSource() tells which.
  void ListSourceChanged();

private:
  // The one list of the panel's commands and the two menus that show them.
  void CreateCommands();
  void CreateControls();
  void SetupPrcVT();
  // The tree's own keys (exact modifiers); false for a key that is not one of them.
  bool TreeKey(const QKeyEvent* key);
  void FillOwners();
  // After a load from the server read everything: the tree, its focus, the status bar.
  void ShowLoaded(bool empty);
  void SetupNameBox();
  // Runs a call to the server for a command of the panel (after the connection test, never
  // while frozen) under the wait cursor; its error goes to report unless the user stopped it
  // with Esc. False when the call did not end.
  bool ServerCall(const std::function<void()>& call, const std::function<void(const QString&)>& report);
  // left: the entry that had the focus before the rows changed.
  void FocusFirstVisible(TPrcInfo* left);
  // Focuses the entry's top-level row. An entry the filter hides shows while it is the one
  // reached this way; the one shown before goes back into hiding.
  void FocusEntry(TPrcInfo* entry);
  void FocusNode(const QModelIndex& index);
  // The filter button shows whether the filter is on, whatever its own toggling did.
  void ShowFilterButton();

  // Looks up the entries that info calls (on first expansion of one of its nodes); false
  // when that failed (the error was shown) or was stopped with Esc.
  bool FindSubPrcs(TPrcInfo* info);
  void mnExpandClick();
  // Builds the call code of the focused entry (RunCodeBuilt); nothing without one.
  void mnObjRunCodeClick();
  // Writes the entries the tree shows, in its order; throws with the error's text.
  void SavePrcList(const QString& FileName);

  // Edits the filter in its dialog and applies it.
  void btnFilterClick();
  void cbOwnerChange();
  // Focuses the first top-level row, hidden ones included, whose name starts with the
  // name box's text.
  void IncrementalSearch();
  void SetComboWidth(QComboBox* ACombo);

  // Marks: flips the focused top-level entry's mark; marks or unmarks every entry.
  void SelectNode();
  void SelectAll(bool marked);

  // Bookmarks: the name box's items, kept in the settings.
  void BookmarksLoad();
  void BookmarksSave();
  void mnAddBookmarkClick();
  void mnDeleteBookmarkClick();
  // Whether the name box's text is one of its bookmarks.
  bool IsBookmark() const;

  TCatalogueLoad& m_load;
  TConnectionService& m_connection;
  TCommandTable* m_commands = nullptr;
  QWidget* FilterBar = nullptr;
  TFilterForm* FilterForm = nullptr;
  // Pop-up menus of the tree and of the name box.
  QMenu* MenuPrcVT = nullptr;
  QMenu* MenuPrcName = nullptr;
  int FSelCount = 0;
  // The hidden entry FocusEntry shows, if any.
  TPrcInfo* m_revealed = nullptr;
  bool m_frozen = false;
  TListSource m_listSource = TListSource::None;
};
