#pragma once
// The query window: an SQL editor over a result panel. The first instance, EditForm, lives
// docked in the main window and previews the focused catalogue entry; further windows are
// top-level windows of their owner, each able to hold one SQL file, freed when closed.
//
// The window follows the connection service by itself (captions, run actions, its own
// session) and runs its batches through a TQueryRun, which fills the result panel and tells
// the window the run's state. It knows nothing of the main window: what it asks of it (the
// object it previews to be re-read) it signals.
//
// Its commands are one table (CreateCommands): each one's caption, hint, key, handler and
// enabled rule. The rules read the window's state (selection, connection, run, result panel,
// file), and the window has the table update them wherever that state changes; the menus and
// the tool bar are made from the commands' names.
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
class TCommandTable;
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
  // shared: what the program's windows share (completion, search history, templates, the
  // user's keys); a window without it completes nothing, keeps its own history and
  // templates and the default keys.
  TEditForm(TConnectionService& connection, QWidget* owner, bool docked = false, TEditShared* shared = nullptr);
  ~TEditForm() override;

  // Every command of the window (tool bar, menus, the run keys): section "query" of the
  // user's keys file.
  TCommandTable& Commands();

  // What the user works in and looks at: the editor, the result panel under it (hidden until
  // a run shows results; the splitter changes its fixed height) and the status bar.
  TSynEdit* SynEdit = nullptr;
  TResultPanel* Panel = nullptr;
  StatusPanels* StatusBar = nullptr;

  // Full path of the bound SQL file; empty for a window without one (always in EditForm).
  const QString& FileName() const { return m_fileName; }

  QColor EditorColor() const { return m_color; }
  // The background; the caret line gets a darker shade of it.
  void SetEditorColor(const QColor& color);
  QFont EditorFont() const { return m_font; }
  void SetEditorFont(const QFont& font);
  // Takes the font and the background of another window (a new window takes EditForm's).
  void CopyLookFrom(const TEditForm* other);

  // Line count and caret position in the status bar.
  void ShowStatusBarInfo();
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
  // Writes the text to the bound file, or (without one, and always in the docked preview) to
  // the file the user names; false when the user cancelled or the write failed.
  bool Save();
  // Whether the window may take this height (client area, without the frame).
  bool FormCanResize(int newHeight) const;
  // Runs SQL on the worker (for its execution plans with plan); does nothing while the
  // window runs.
  void RunQuery(const QString& SQL, std::optional<db::PlanKind> plan = std::nullopt);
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
  // The catalogue's code filter hands its text over to the first window's search box this
  // way: counted in the status bar and painted wherever it shows.
  void SetSearchText(const QString& text);
  // Writes the chosen object's name over the typed name (name completion's popup).
  void InsertChoice(const TObjChoice& choice);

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
  // Making the window (editform.cpp): the one list of commands, then the menus and the tool
  // bar from the commands' names.
  void CreateCommands();
  void CreateMenus();
  void CreateToolBar();
  void CreateLayout();
  void CreateStatusBar();
  void ApplyDockedState();
  QAction* Command(QStringView name) const;
  // The commands' rules read this state.
  bool HasSelection() const;
  // A query may start now: connected, and no run of this window goes on.
  bool MayRun() const;
  bool MayRunPlan(db::PlanKind kind) const;

  // Files and the window (editform.cpp).
  void MakeCaption();
  void SynEditStatusChange();
  void actOpenExecute();
  void actReturnExecute();
  void actExitExecute();
  void actReloadInDBExecute();
  void mnChooseFontClick();
  void mnChooseBackgroundClick();
  bool SaveTo(const QString& path);
  // HasUnsavedText, or in the docked preview, typed text.
  bool TextWouldBeLost() const;
  bool IsShortcutOfWindows(const QKeySequence& key) const;
  int MinimumFormHeight() const;

  // Editing commands and keys (editkeys.cpp).
  // The editor's key table; true when the key stroke ends there and the editor does not
  // see it.
  bool SynEditKeyDown(QKeyEvent* event);
  // The run command whose key this is, if any (the key table's rows for them follow the
  // user's keys).
  QAction* RunCommandOfKey(const QKeySequence& key) const;
  void CreateEditing();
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
  void mnObjRunCodeClick();
  void mnFilterClick();
  // The selection without the blanks around it (characters up to code 32).
  QString TrimmedSelection() const;
  // Builds one of the context menu's statements from the selection and runs it here.
  void RunSelectionStatement(int which);
  ServerKind serverKind() const;
  // Writes text over the selection, then moves the caret caretBack characters back.
  void InsertStatement(const QString& text, int caretBack);

  // Templates (edittempl.cpp).
  // The popup that every window shares (a window without the shared services has its own).
  TTemplForm* TemplForm();
  // Opens the popup at a screen point; nothing while the list is empty.
  void ShowTemplates(const QPoint& Point);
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
  // Keeps the completion list on the typed name, or closes it (on every status change).
  void FollowTyping();
  struct TypingPoint {
    long caret = -1, anchor = -1;
    quint64 textVersion = 0;
    bool operator==(const TypingPoint&) const = default;
  };
  TypingPoint TypingState() const;
  // The program's completion popup; null without one.
  TObjListForm* Completion() const;
  void CloseObjList();
  // The keys the open completion list takes from the editor; true when it took this one.
  bool ObjListKey(QKeyEvent* event);

  // Text search (editsearch.cpp). The box's text is counted in the whole text and painted
  // wherever it shows; F3 and Shift+F3 jump to it.
  void CreateSearch();
  // Recounts the box's text into status panel 2 and repaints its matches.
  void cbFindChange();
  void cbFindDblClick();
  // Puts the selected editor text into the box (a drop from the editor).
  void cbFindDragDrop();
  // Records the box's text in the history and selects its next (true) or previous match,
  // without wrapping around; beeps when there is none.
  void SearchStart(bool Direction);
  void actSearchExecute();
  void AddToHistory(const QString& text);
  // Puts text into the box's list as the newest of at most limit, the typed text kept.
  void AddToBox(const QString& text, int limit);
  const TTextMatcher& Matcher();
  void HighlightMatches();

  // Runs (editrun.cpp): the window's side of a run, its commands while it goes, the panel
  // shown at its end.
  void InstallRunner();
  void FinishRun();
  // What a run takes: the selection as it is at the moment of the run, else the whole text.
  QString QueryText() const;
  // Opens the live query window for SQL on the main connection, modally; an error of the
  // query is reported in a box instead.
  void RunLiveQuery(const QString& SQL);
  // Shows and lays out the result panel, or hides it and frees every result control.
  void ShowPanel(bool AShow);
  // Sends the whole result panel to a new workbook, opened at the end (also without results:
  // an empty one).
  void ExportToExcel();
  // Tells in the status bar that the window stays while its query runs, until the run ends.
  void ShowRunKeepsWindow();
  void OnConnectStateChanged();

  // Execution plans (editplan.cpp): plan files saved from a plan view and opened from the
  // open dialog.
  void RunPlan(db::PlanKind kind);
  // Shows the plans of a .sqlplan or .json file in the result panel; a file that cannot be
  // read is reported and changes nothing: false then.
  bool OpenPlanFile(const QString& AFileName);
  // Asks for a file name and writes a plan's text there.
  void SavePlan(const QString& text, const QString& suffix);
  // Whether the open dialog's choice is a plan file rather than an SQL file.
  static bool IsPlanFile(const QString& AFileName);

  TConnectionService& m_connection;
  bool m_docked;
  TCommandTable* m_commands = nullptr;
  QToolBar* ToolBar = nullptr;
  QComboBox* cbFind = nullptr;
  QToolButton* tbEditList = nullptr;
  QWidget* MainPanel = nullptr;
  TSplitterBar* Splitter = nullptr;
  // The editor's context menu, the editing button's drop-down and the run button's.
  QMenu* MenuEdit = nullptr;
  QMenu* MenuEditButton = nullptr;
  QMenu* MenuRunQuery = nullptr;
  QAction* m_fileBlank = nullptr;
  QList<QAction*> m_exitBlanks; // the two blanks before actExit

  QString m_fileName;
  // The text differs from the bound file (follows the editor's modified flag while there
  // is a file).
  bool m_fileIsChanged = false;
  // How the bound file was read, and so how it is written.
  sqlfile::Format m_fileFormat;
  QColor m_color;
  QFont m_font;

  TQueryRun* m_run = nullptr;
  TRunClock* m_runClock = nullptr;
  // From the start of a run until its results are shown: the run commands wait meanwhile.
  bool m_runGoing = false;
  // The live query window is open: no second one on the connection while it reads.
  bool m_liveQueryOpen = false;
  bool m_resultsShown = false;

  // The key of the last key stroke that went through the key handler to its end (a Qt::Key).
  int FLastKey = 0;
  TypingPoint m_typedAt;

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
