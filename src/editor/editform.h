#pragma once
// The query window: an SQL editor over a result panel. The first instance, EditForm, lives
// docked in the main window and previews the focused catalogue entry; further windows are
// top-level windows of their owner, each able to hold one SQL file, freed when closed.
//
// The window follows the connection service by itself (captions, run actions, its own
// session) and runs its batches through a TQueryRun, which fills the result panel and tells
// the window the run's state. It knows nothing of the main window: what it asks of it (the
// object it previews to be re-read) it signals.
#include <QMainWindow>

#include <memory>
#include <optional>

#include "db/planbatch.h"
#include "editor/sqlfile.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;
class StatusPanels;
class TConnectionService;
class TEditShared;
class TPrcInfo;
class TResultPanel;
class TQueryRun;
class TRunClock;
class TSplitterBar;
class TSynEdit;
class TTextMatcher;
class TTemplForm;
class TObjListForm;
struct TObjChoice;
enum class ServerKind;

class TEditForm : public QMainWindow {
  Q_OBJECT
public:
  // docked: the first query window, which lives inside the main window's right panel.
  // shared: what the program's windows share (completion, search history, templates); a
  // window without it completes nothing and keeps its own history and templates.
  TEditForm(TConnectionService& connection, QWidget* owner, bool docked = false, TEditShared* shared = nullptr);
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
  TResultPanel* Panel = nullptr;
  StatusPanels* StatusBar = nullptr;

  // Full path of the bound SQL file; empty for a window without one (always in EditForm).
  QString FileName;
  // The text differs from the bound file (follows the editor's modified flag while there
  // is a file).
  bool FileIsChanged = false;
  // How the bound file was read, and so how it is written.
  sqlfile::Format FileFormat;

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
  QAction* actEstimatedPlan = nullptr;
  QAction* actActualPlan = nullptr;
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
  QAction* mnChooseBackground = nullptr;
  // The drop-down of the editing button.
  QMenu* MenuEditButton = nullptr;
  QAction* mnIndentBlock = nullptr;
  QAction* mnUnIndentBlock = nullptr;
  QAction* mnCommentBlock = nullptr;
  QAction* mnUnCommentBlock = nullptr;
  // The drop-down of the run button.
  QMenu* MenuRunQuery = nullptr;

  QColor EditorColor() const { return m_color; }
  // The background; the caret line gets a darker shade of it.
  void SetEditorColor(const QColor& color);
  QFont EditorFont() const { return m_font; }
  void SetEditorFont(const QFont& font);
  // Takes the font and the background of another window (a new window takes EditForm's).
  void CopyLookFrom(const TEditForm* other);

  // Caption, save action and the "changed" panel from the file and the connection.
  void MakeCaption();
  // Line count and caret position in the status bar.
  void ShowStatusBarInfo();
  // Turns the first "create" that starts a line outside comments into "alter".
  void CreateToAlter();
  // Replaces the text by the entry's source (nothing for null), turned into an "alter"
  // statement where the server needs one, closes the result panel and marks the text as
  // unchanged; the caret goes to the top.
  void ShowDefinition(const TPrcInfo* info);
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
  // A run goes on: from its start until its results are shown and the window may run again.
  bool IsRunning() const;
  // The text would be lost if the window closed now: its file's changes are unsaved, or a
  // window without a file holds typed text. Never so for the docked preview.
  bool HasUnsavedText() const;
  // Asks whether to save that text before it goes (Yes, No, Cancel) and saves it on Yes;
  // true when the text may go (the window closes, or another text takes its place). In the
  // docked preview it is the text the user typed over the entry shown.
  bool AskToSave();

  void actOpenExecute();
  void actSaveExecute();
  void actReturnExecute();
  void actExitExecute();
  void actReloadInDBExecute();
  void tbEditListClick();
  void mnChooseFontClick();
  void mnChooseBackgroundClick();
  void SynEditStatusChange();

  // Editing commands and keys (editkeys.cpp).
  // The key of the last key stroke that went through the key handler to its end (a Qt::Key).
  int FLastKey = 0;
  // The editor's key table; true when the key stroke ends there and the editor does not
  // see it.
  bool SynEditKeyDown(QKeyEvent* event);
  // Comments (true) or uncomments the whole lines of the selection, as one undo step.
  void CommentBlock(bool Fl);
  // Selects the caret's line with its line break (on the last line, up to its end).
  void SelLine();
  // Block indent or unindent of the selected lines; false (nothing done) without a selection.
  bool actIndentExecute();
  bool actUnIndentExecute();
  void actUpperCaseExecute();
  void actLowerCaseExecute();
  void actReplaceExecute();
  void mnSpecialSymbClick();
  void mnDelMarkersClick();
  void MenuEditPopup();
  void mnSPHelpClick();
  void mnCountClick();
  void mnSelectClick();
  void mnObjRunCodeClick();
  void mnFilterClick();
  // The selection without the blanks around it (characters up to code 32).
  QString TrimmedSelection() const;

  // Templates (edittempl.cpp).
  // The popup that every window shares (a window without the shared services has its own).
  TTemplForm* TemplForm();
  // Opens the popup at a screen point; nothing while the list is empty.
  void ShowTemplates(const QPoint& Point);
  void mnTemplatesClick();
  void actSaveTemplExecute();
  void mnSaveTemplClick();
  void mnReloadTemplClick();

  // Name completion (editcomplete.cpp).
  // The screen point under the caret: its column, on the line below it.
  QPoint CaretScreenPoint() const;
  // The selection, or else the name characters left of the caret on its line.
  QString TypedName() const;
  // The completion list is open for this window.
  bool InObjSearch() const;
  // Opens the completion list (TObjListForm::Tables or Procedures) at the caret, on the
  // typed name; nothing while that list is empty.
  void ShowObjects(int ObjType);
  // Writes the chosen object's name over the typed name.
  void InsertChoice(const TObjChoice& choice);

  // Text search (editsearch.cpp). The box's text is counted in the whole text and painted
  // wherever it shows; F3 and Shift+F3 jump to it.
  // Recounts the box's text into status panel 2 and repaints its matches.
  void cbFindChange();
  void cbFindDblClick();
  // Puts the selected editor text into the box (a drop from the editor).
  void cbFindDragDrop();
  // Records the box's text in the history and selects its next (true) or previous match,
  // without wrapping around; beeps when there is none.
  void SearchStart(bool Direction);
  void actSearchExecute();
  void actFindNextExecute() { SearchStart(true); }
  void actFindPreviousExecute() { SearchStart(false); }
  // The catalogue's code filter hands its text over to the first window's box this way.
  void SetSearchText(const QString& text);
  // Matches of the box's text in the whole text, as panel 2 shows them.
  qsizetype FoundCount() const { return m_foundCount; }
  // True until a replace makes the count and the highlight match letter case; the next
  // search makes them caseless again.
  bool SearchIgnoresCase() const { return !m_searchMatchCase; }

  // Runs (editrun.cpp). Starts and ends the runs; holds the window's own database session.
  // Runs SQL on the worker (for its execution plans with plan); does nothing while the
  // window runs.
  void RunQuery(const QString& SQL, std::optional<db::PlanKind> plan = std::nullopt);
  // What a run takes: the selection as it is at the moment of the run, else the whole text.
  QString QueryText() const;
  void actSQLExecuteExecute();
  void actSQLStopExecute();
  // Opens the live query window for SQL on the main connection, modally; an error of the
  // query is reported in a box instead.
  void RunLiveQuery(const QString& SQL);
  void actLiveQueryExecute();
  void actCloseResExecute();
  // Shows and lays out the result panel, or hides it and frees every result control.
  void ShowPanel(bool AShow);
  // Forgets the window's own session, so the next run connects anew.
  void DropSession();
  // Sends the whole result panel to a new workbook, opened at the end (also without results:
  // an empty one).
  void ExportToExcel();

  // Execution plans (editplan.cpp): the estimated and the actual plan of the text or the
  // selection, plan files saved and opened.
  void actEstimatedPlanExecute();
  void actActualPlanExecute();
  // Shows the plans of a .sqlplan or .json file in the result panel; a file that cannot be
  // read is reported and changes nothing: false then.
  bool OpenPlanFile(const QString& AFileName);
  // Asks for a file name and writes a plan's text there.
  void SavePlan(const QString& text, const QString& suffix);
  // Whether the open dialog's choice is a plan file rather than an SQL file.
  static bool IsPlanFile(const QString& AFileName);

signals:
  // F5 in the docked window: the previewed object is to be read again from the server.
  void ReloadRequested();
  // "Поиск по всем объектам" (first window only): the catalogue is to be filtered on the
  // text in the objects' source.
  void FilterRequested(const QString& text);
  // "Код вызова объекта": the call code of the named object is to be built.
  void ObjRunCodeRequested(const QString& objName);
  // Alt+Up (back) and Alt+Down in the first window: the catalogue's focus is to go to the
  // previous or next marked entry.
  void FindSelectedNodeRequested(bool back);

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The window's side of a run: its commands while it goes, the panel shown at its end.
  void InstallRunner();
  void FinishRun();
  TQueryRun* m_run = nullptr;
  TRunClock* m_runClock = nullptr;
  // Tells in the status bar that the window stays while its query runs, until the run ends.
  void ShowRunKeepsWindow();
  void CreatePlans();
  void UpdatePlanActions();
  ServerKind serverKind() const;
  // Keeps the completion list on the typed name, or closes it (on every status change).
  void FollowTyping();
  struct TypingPoint {
    long caret = -1, anchor = -1;
    quint64 textVersion = 0;
    bool operator==(const TypingPoint&) const = default;
  };
  TypingPoint TypingState() const;
  TypingPoint m_typedAt;
  // The program's completion popup; null without one.
  TObjListForm* Completion() const;
  void CloseObjList();
  // The keys the open completion list takes from the editor; true when it took this one.
  bool ObjListKey(QKeyEvent* event);
  // Writes text over the selection, then moves the caret caretBack characters back.
  void InsertStatement(const QString& text, int caretBack);
  void OnConnectStateChanged();

  void CreateActions();
  void CreateToolBar();
  void CreateMenus();
  void CreateLayout();
  void CreateStatusBar();
  void ApplyDockedState();
  bool SaveTo(const QString& path);
  // HasUnsavedText, or in the docked preview, typed text.
  bool TextWouldBeLost() const;
  bool IsShortcutOfWindows(const QKeySequence& key) const;
  int MinimumFormHeight() const;
  void CreateSearch();
  void CreateEditing();
  void CreateTemplates();
  // The commands that act on the selection are enabled while there is one.
  void UpdateEditActions();
  // Builds one of the context menu's statements from the selection and runs it here.
  void RunSelectionStatement(int which);
  void AddToHistory(const QString& text);
  // Puts text into the box's list as the newest of at most limit, the typed text kept.
  void AddToBox(const QString& text, int limit);
  const TTextMatcher& Matcher();
  void HighlightMatches();

  TConnectionService& m_connection;
  bool m_docked;
  QColor m_color;
  QFont m_font;
  QAction* m_fileBlank = nullptr;
  QList<QAction*> m_exitBlanks; // the two blanks before actExit

  TEditShared* m_shared;
  TTemplForm* m_templForm = nullptr; // without m_shared
  std::unique_ptr<TTextMatcher> m_matcher;
  bool m_searchMatchCase = false;
  // Bumped by every change of the text, so that a count stays valid while only the caret
  // moves.
  quint64 m_textVersion = 0;
  // The text the user chose to keep in the docked preview: a load replaces the preview
  // several times in a row, and the user is asked once.
  quint64 m_keptVersion = ~quint64(0);
  quint64 m_countedVersion = ~quint64(0);
  qsizetype m_foundCount = 0;
  struct Painted {
    long from = 0, to = 0; // the range the highlight was last filled over
    long selStart = -1;
    quint64 version = ~quint64(0);
    quint64 matcher = 0;
  } m_painted;
  quint64 m_matcherSerial = 0;
};
