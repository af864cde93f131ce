#pragma once
// The query window: an SQL editor over a result panel. The first instance, EditForm, lives
// docked in the main window and previews the focused catalogue entry; further windows are
// top-level windows of the main window, each able to hold one SQL file, freed when closed.
#include <QMainWindow>

#include "editor/sqlfile.h"

class QAction;
class QComboBox;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;
class StatusPanels;
class TProcess;
class TSplitterBar;
class TSynEdit;

class TEditForm : public QMainWindow {
  Q_OBJECT
public:
  // docked: the first query window, which lives inside the main window's right panel.
  explicit TEditForm(QWidget* owner, bool docked = false);
  ~TEditForm() override;

  // Components, top to bottom.
  QToolBar* ToolBar = nullptr;
  QComboBox* cbFind = nullptr;
  QToolButton* tbEditList = nullptr;
  QWidget* MainPanel = nullptr;
  TSynEdit* SynEdit = nullptr;
  TSplitterBar* Splitter = nullptr;
  // The result panel; hidden until a run shows results. Its height is a fixed height that
  // the splitter changes.
  QScrollArea* Panel = nullptr;
  StatusPanels* StatusBar = nullptr;

  // Full path of the bound SQL file; empty for a window without one (always in EditForm).
  QString FileName;
  // The text differs from the bound file (follows the editor's modified flag while there
  // is a file).
  bool FileIsChanged = false;
  // How the bound file was read, and so how it is written.
  sqlfile::Format FileFormat;
  // The running query thread; null while the window is idle.
  TProcess* Process = nullptr;

  QAction* actOpen = nullptr;
  QAction* actSave = nullptr;
  QAction* actSaveTempl = nullptr;
  QAction* actToBottom = nullptr;
  QAction* actToTop = nullptr;
  QAction* actSearch = nullptr;
  QAction* actFindNext = nullptr;
  QAction* actFindPrevious = nullptr;
  QAction* actSelectAll = nullptr;
  QAction* actCut = nullptr;
  QAction* actCopy = nullptr;
  QAction* actPaste = nullptr;
  QAction* actReplace = nullptr;
  QAction* actIndent = nullptr;
  QAction* actUnIndent = nullptr;
  QAction* actUpperCase = nullptr;
  QAction* actLowerCase = nullptr;
  QAction* actComment = nullptr;
  QAction* actUnComment = nullptr;
  QAction* actSQLExecute = nullptr;
  QAction* actSQLStop = nullptr;
  QAction* actLiveQuery = nullptr;
  QAction* actExportToExcel = nullptr;
  QAction* actCloseRes = nullptr;
  QAction* actReloadInDB = nullptr;
  QAction* actReturn = nullptr;
  QAction* actExit = nullptr;
  QList<QAction*> ActionList;

  // The editor's context menu and its items.
  QMenu* MenuEdit = nullptr;
  QAction* mnTemplates = nullptr;
  QAction* mnSelLine = nullptr;
  QMenu* SubMenuEditList = nullptr;
  QAction* mnSubIndentBlock = nullptr;
  QAction* mnSubUnIndentBlock = nullptr;
  QAction* mnSubCommentBlock = nullptr;
  QAction* mnSubUnCommentBlock = nullptr;
  QAction* mnFilter = nullptr;
  QAction* mnSPHelp = nullptr;
  QAction* mnCount = nullptr;
  QAction* mnSelect = nullptr;
  QAction* mnObjRunCode = nullptr;
  QAction* mnSpecialSymb = nullptr;
  QAction* mnDelMarkers = nullptr;
  QAction* mnSaveTempl = nullptr;
  QAction* mnReloadTempl = nullptr;
  QAction* mnChooseFont = nullptr;
  QAction* mnChooseBackgrount = nullptr;
  // The drop-down of the editing button.
  QMenu* MenuEditButton = nullptr;
  QAction* mnIndentBlock = nullptr;
  QAction* mnUnIndentBlock = nullptr;
  QAction* mnCommentBlock = nullptr;
  QAction* mnUnCommentBlock = nullptr;
  // The drop-down of the run button, and the result grids' menus (filled by the results).
  QMenu* MenuRunQuery = nullptr;
  QMenu* VTPopupMenu = nullptr;
  QMenu* VTHeaderMenu = nullptr;

  bool IsDocked() const { return m_docked; }

  QColor EditorColor() const { return m_color; }
  // The background; the caret line gets a darker shade of it.
  void SetEditorColor(const QColor& color);
  QFont EditorFont() const { return m_font; }
  void SetEditorFont(const QFont& font);

  // Caption, save action and the "changed" panel from the file and the connection.
  void MakeCaption();
  // Line count and caret position in the status bar.
  void ShowStatusBarInfo();
  // Turns the first "create" that starts a line outside comments into "alter".
  void CreateToAlter();
  // The bound file, or "<новый>".
  QString GetFileDescr() const;
  // The first lines of the text, for the window list.
  QString GetFormDescr() const;
  // Binds the window to the file and loads it. A file that cannot be read is reported and
  // leaves the window as it was: false then.
  bool OpenFile(const QString& AFileName);
  // Whether the window may take this height (client area, without the frame).
  bool FormCanResize(int newHeight) const;
  // Asks the running query, if any, to stop.
  void StopProcess();

  void actOpenExecute();
  void actSaveExecute();
  void actReturnExecute();
  void actExitExecute();
  void actReloadInDBExecute();
  void tbEditListClick();
  void mnChooseFontClick();
  void mnChooseBackgrountClick();
  void SynEditStatusChange();

  // --- result panel and runs (results/); keep this block together ---
  // (The types are declared here in passing, so that the block needs no lines elsewhere.)
  // The result controls (message memos and grids) in the order of creation.
  QList<QWidget*> CompList;
  // The column type hint shown in a grid header, if any.
  class QLabel* stHint = nullptr;
  // The last text searched for in a result grid.
  QString SearchStr;
  // Starts and ends the runs; holds the window's own database session.
  class TRunner* Runner = nullptr;

  // Runs SQL on a worker thread; does nothing while the window runs.
  void RunQuery(const QString& SQL);
  void actSQLExecuteExecute();
  void actSQLStopExecute();
  void actCloseResExecute();
  // Shows and lays out the result panel, or hides it and frees every result control.
  void ShowPanel(bool AShow);
  // Appends Msg to Memo, or to a new memo (an error always gets its own, in red).
  void PrintMsg(class QPlainTextEdit*& Memo, const QString& Msg, bool FlError);
  // Forgets the window's own session, so the next run connects anew.
  void DropSession();
  void FreeHint();
  // The steps of a run, handed to this thread by the worker while it waits.
  void ShowExecuting(struct TRunState& S);
  void PrintServerMsg(TRunState& S);
  void ShowReceived(TRunState& S);
  void AddResultGrid(TRunState& S);
  void ReportNoResults(TRunState& S);
  void PrintErrorMsg(TRunState& S);
  void ShowFinishing(TRunState& S);
  void FinishRun(TRunState& S);
  // Ctrl+Alt+click on a result control removes it; true when the click was taken.
  bool ControlMouseDown(QWidget* control, class QMouseEvent* e);
  // The keys a memo (and a grid) passes to the window; true when the key was taken.
  bool MemoKeyDown(QWidget* control, class QKeyEvent* e);
  // The focused grid's position in status panel 4; null clears it.
  void VTShowStatus(class TResultGrid* VT);
  // --- end of result panel block ---

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void CreateToolBar();
  void CreateMenus();
  void CreateLayout();
  void CreateStatusBar();
  void ApplyDockedState();
  void CopyEditFormLook();
  bool SaveTo(const QString& path);
  bool IsShortcutOfWindows(const QKeySequence& key) const;
  int MinimumFormHeight() const;

  bool m_docked;
  QColor m_color;
  QFont m_font;
  QAction* m_fileBlank = nullptr;
};

// Opens the SQL file in a new query window of owner and shows it; a file that cannot be
// read is reported and leaves no window behind (null then).
TEditForm* OpenInQueryWindow(QWidget* owner, const QString& fileName);
