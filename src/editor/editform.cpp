#include "editor/editform.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/prcinfo.h"
#include "catalogue/sourcetext.h"
#include "common/colors.h"
#include "common/commands.h"
#include "common/splitterbar.h"
#include "common/statuspanels.h"
#include "common/userkeys.h"
#include "connection/connectionservice.h"
#include "editor/editicons.h"
#include "editor/editshared.h"
#include "editor/edittext.h"
#include "editor/sqllexer.h"
#include "editor/synedit.h"
#include "editor/textsearch.h"
#include "platform/cursorguard.h"
#include "platform/settingkeys.h"
#include "platform/ui.h"
#include "results/queryrun.h"
#include "results/resultpanel.h"

namespace {

const QString SqlFilter = QStringLiteral("Файлы SQL (*.sql);;Все файлы (*)");
const QString OpenFilter = QStringLiteral("Файлы SQL (*.sql);;Планы выполнения (*.sqlplan *.json);;Все файлы (*)");

QsciScintilla::EolMode eolModeOf(sqlfile::LineBreak style) {
  switch (style) {
  case sqlfile::LineBreak::Cr: return QsciScintilla::EolMac;
  case sqlfile::LineBreak::CrLf: return QsciScintilla::EolWindows;
  default: return QsciScintilla::EolUnix;
  }
}

// The tool bar's buttons stand side by side as one strip, without the style's gaps and inner
// margins, as wide as the buttons themselves: the docked window's tool bar then fits the
// width the main window gives it at its default size.
class TToolBarStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ToolBarItemSpacing || metric == PM_ToolBarItemMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// One command of the window; hint empty: the caption.
TCommand command(const char* name, const char* caption, const char* hint, std::function<void()> run,
                 std::function<bool()> enabled = {}) {
  TCommand c = MakeCommand(name, caption, hint, std::move(run), std::move(enabled));
  c.icon = EditImage(QString::fromLatin1(name));
  return c;
}

// The run keys work in the editor and in every result control under it.
TCommand runKey(TCommand c, QKeySequence key) {
  c.key = std::move(key);
  c.context = Qt::WidgetWithChildrenShortcut;
  return c;
}

TCommand windowKey(TCommand c, QKeySequence key) {
  c.key = std::move(key);
  return c;
}

TCommand checkable(TCommand c) {
  c.checkable = true;
  return c;
}

} // namespace

TEditForm::TEditForm(TConnectionService& connection, QWidget* owner, bool docked, TEditShared* shared)
    : QMainWindow(owner), m_connection(connection), m_docked(docked), m_shared(shared) {
  if (docked) {
    setObjectName(QStringLiteral("EditForm"));
    setWindowFlags(Qt::Widget);
  } else {
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 650);
  }
  CreateCommands();
  CreateMenus();
  CreateToolBar();
  CreateLayout();
  CreateStatusBar();
  CreateSearch();
  CreateEditing();
  ApplyDockedState();

  SetEditorFont(QFont(QString::fromLatin1(platform::settingkeys::kEditorFontName.fallback),
                      platform::settingkeys::kEditorFontSize.fallback));
  SetEditorColor(ColorFromNumber(platform::settingkeys::kEditorColor.fallback));
  SynEdit->setEolMode(eolModeOf(m_fileFormat.lineBreak));
  setWindowTitle(m_connection.Caption());

  SynEdit->installEventFilter(this);
  SynEdit->viewport()->installEventFilter(this);
  connect(SynEdit, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { SynEditStatusChange(); });
  // Completion follows each key at once, not from the paint after it.
  connect(SynEdit, &TSynEdit::KeyProcessed, this, &TEditForm::FollowTyping);
  connect(SynEdit, &QsciScintilla::modificationChanged, this, &TEditForm::SynEditStatusChange);
  ShowStatusBarInfo();
  InstallRunner();
  connect(Panel, &TResultPanel::PlanSaveRequested, this, &TEditForm::SavePlan);
  // Shift+F4 in a grid exports like the window's own command.
  connect(Panel, &TResultPanel::ExportRequested, this, &TEditForm::ExportToExcel);
  connect(&m_connection, &TConnectionService::Changed, this, &TEditForm::OnConnectStateChanged);
  m_commands->Update();
  if (m_shared && m_shared->Keys) m_shared->Keys->Apply(*m_commands);
}

void TEditForm::ExportToExcel() { Panel->ExportToExcel(); }

TEditForm::~TEditForm() {
  // The run going on, if any, ends before the window it reports to, and the result panel,
  // whose grids still lose the focus as they go, tells this window nothing more.
  delete m_run;
  Panel->disconnect(this);
}

TCommandTable& TEditForm::Commands() { return *m_commands; }

QAction* TEditForm::Command(QStringView name) const { return m_commands->Action(name); }

bool TEditForm::HasSelection() const { return SynEdit && !SynEdit->SelectionEmpty(); }

bool TEditForm::MayRun() const { return m_connection.IsOpen() && !m_runGoing; }

void TEditForm::CreateCommands() {
  m_commands = new TCommandTable(this, QStringLiteral("query"));
  auto call = [this](auto method) { return [this, method] { (this->*method)(); }; };
  const auto selected = [this] { return HasSelection(); };
  const auto connectedSelected = [this] { return m_connection.IsOpen() && HasSelection(); };
  const auto indent = [this] { actIndentExecute(); };
  const auto unindent = [this] { actUnIndentExecute(); };
  const auto comment = [this] { CommentBlock(true); };
  const auto uncomment = [this] { CommentBlock(false); };
  // The other keys the captions and hints name are the editor's key table (editkeys.cpp),
  // not short-cuts.
  std::vector<TCommand> commands = {
      command("actOpen", "Открыть файл", "Открыть файл (Crrl+O)", call(&TEditForm::actOpenExecute)),
      command(
          "actSave", "Сохранить файл", "Сохранить файл (Ctrl+S)", [this] { Save(); },
          [this] { return m_docked || m_fileIsChanged || m_fileName.isEmpty(); }),
      command("actSaveTempl", "Сохранить шаблон", "Сохранить как файл шаблона", call(&TEditForm::actSaveTemplExecute)),
      command("actToBottom", "Перейти в конец", "Перейти в конец (Ctrl+End)",
              [this] { SynEdit->SendScintilla(QsciScintilla::SCI_DOCUMENTEND); }),
      command("actToTop", "Перейти в начало", "Перейти в начало (Ctrl+Home)",
              [this] { SynEdit->SendScintilla(QsciScintilla::SCI_DOCUMENTSTART); }),
      command("actSearch", "Поиск", "Поиск (Ctrl+F)", call(&TEditForm::actSearchExecute)),
      command("actFindNext", "Следующий", "Следующий (F3)", [this] { SearchStart(true); }),
      command("actFindPrevious", "Предыдущий", "Предыдущий (Shift+F3)", [this] { SearchStart(false); }),
      command("actSelectAll", "Выделить всё", "Выделить всё (Ctrl+A)", [this] { SynEdit->selectAll(); }),
      command(
          "actCut", "Вырезать", "Вырезать (Ctrl+X)", [this] { SynEdit->cut(); }, selected),
      command(
          "actCopy", "Копировать", "Копировать (Ctrl+C)", [this] { SynEdit->copy(); }, selected),
      command("actPaste", "Вставить", "Вставить (Ctrl+V)", [this] { SynEdit->paste(); }),
      command("actReplace", "Заменить\tCtrl+R", "Заменить (Ctrl+R)", call(&TEditForm::actReplaceExecute), selected),
      command("actIndent", "Сдвиг вперёд (Tab)", "Сдвиг вперёд (Tab)", indent, selected),
      command("actUnIndent", "Сдвиг назад (Shift+Tab)", "Сдвиг назад (Shift+Tab)", unindent, selected),
      command("actUpperCase", "Верхний регистр", "Верхний регистр", call(&TEditForm::actUpperCaseExecute), selected),
      command("actLowerCase", "Нижний регистр", "Нижний регистр", call(&TEditForm::actLowerCaseExecute), selected),
      command("actComment", "Закомментировать", "Закомментировать", comment, selected),
      command("actUnComment", "Раскомментировать", "Раскомментировать", uncomment, selected),
      runKey(command(
                 "actSQLExecute", "Выполнить запрос", "Выполнить запрос (Ctrl+E)", [this] { RunQuery(QueryText()); },
                 [this] { return MayRun(); }),
             Qt::CTRL | Qt::Key_E),
      runKey(command(
                 "actSQLStop", "Прервать", "Прервать выполнение (Esc)", [this] { m_run->Stop(); },
                 [this] { return m_runGoing; }),
             Qt::Key_Escape),
      runKey(command(
                 "actLiveQuery", "Выполнить Live Query (Ctrl+Alt+E)", "Выполнить Live Query",
                 [this] { RunLiveQuery(QueryText()); }, [this] { return MayRun() && !m_liveQueryOpen; }),
             Qt::CTRL | Qt::ALT | Qt::Key_E),
      command("actExportToExcel", "Выгрузить в Excel", "Выгрузить результаты в Excel (Shift+F4)",
              call(&TEditForm::ExportToExcel), [this] { return m_resultsShown; }),
      runKey(command(
                 "actCloseRes", "Закрыть", "Закрыть панель результатов (Shift+Esc)", [this] { ShowPanel(false); },
                 [this] { return m_resultsShown; }),
             Qt::SHIFT | Qt::Key_Escape),
      command("actReloadInDB", "Перечитать из БД", "Перечитать из БД (F5)", call(&TEditForm::actReloadInDBExecute),
              [this] { return m_docked && m_connection.IsOpen(); }),
      windowKey(command("actReturn", "Возврат", "Перейти в главное окно (Ctrl+`)", call(&TEditForm::actReturnExecute)),
                Qt::CTRL | Qt::Key_QuoteLeft),
      windowKey(command("actExit", "Закрыть", "Закрыть", call(&TEditForm::actExitExecute)), Qt::CTRL | Qt::Key_F4),
      // The plan commands run when a query may run, on a server that gives that kind of plan.
      runKey(command(
                 "actEstimatedPlan", "Предполагаемый план (Shift+Ctrl+M)", "План выполнения без выполнения запроса",
                 [this] { RunPlan(db::PlanKind::Estimated); }, [this] { return MayRunPlan(db::PlanKind::Estimated); }),
             Qt::SHIFT | Qt::CTRL | Qt::Key_M),
      runKey(
          command(
              "actActualPlan", "Фактический план (Ctrl+M)", "Выполнить запрос и показать план с фактическими числами",
              [this] { RunPlan(db::PlanKind::Actual); }, [this] { return MayRunPlan(db::PlanKind::Actual); }),
          Qt::CTRL | Qt::Key_M),

      // The editor's context menu.
      command("mnTemplates", "Шаблоны\tCtrl+Q", "", [this] { ShowTemplates(QCursor::pos()); }),
      command("mnSelLine", "Выделить строку\tCtrl+W", "", call(&TEditForm::SelLine)),
      command("mnSubIndentBlock", "Сдвиг вперёд\tTab", "", indent, selected),
      command("mnSubUnIndentBlock", "Сдвиг назад\tShift+Tab", "", unindent, selected),
      command("mnSubCommentBlock", "Закомментировать\tCtrl+/", "", comment, selected),
      command("mnSubUnCommentBlock", "Раскомментировать\tCtrl+\\", "", uncomment, selected),
      command("mnFilter", "Поиск по всем объектам", "", call(&TEditForm::mnFilterClick), selected),
      command(
          "mnSPHelp", "sp_help '<...>'", "", [this] { RunSelectionStatement(0); }, connectedSelected),
      command(
          "mnCount", "select count(*) from <...>", "", [this] { RunSelectionStatement(1); }, connectedSelected),
      command(
          "mnSelect", "select top 100 * from <...>", "", [this] { RunSelectionStatement(2); }, connectedSelected),
      command("mnObjRunCode", "Код вызова объекта", "", call(&TEditForm::mnObjRunCodeClick), connectedSelected),
      checkable(command("mnSpecialSymb", "Специальные символы", "", call(&TEditForm::mnSpecialSymbClick))),
      command("mnDelMarkers", "Удалить все закладки", "", call(&TEditForm::mnDelMarkersClick)),
      command("mnSaveTempl", "Сохранить строку в шаблонах", "", call(&TEditForm::mnSaveTemplClick)),
      command("mnReloadTempl", "Обновить шаблоны", "", call(&TEditForm::mnReloadTemplClick)),
      command("mnChooseFont", "Выбрать шрифт", "", call(&TEditForm::mnChooseFontClick)),
      command("mnChooseBackground", "Выбрать цвет фона", "", call(&TEditForm::mnChooseBackgroundClick)),
      // The editing button's drop-down.
      command("mnIndentBlock", "Сдвиг вперёд\tTab", "", indent, selected),
      command("mnUnIndentBlock", "Сдвиг назад\tShift+Tab", "", unindent, selected),
      command("mnCommentBlock", "Закомментировать\tCtrl+/", "", comment, selected),
      command("mnUnCommentBlock", "Раскомментировать\tCtrl+\\", "", uncomment, selected),
  };
  m_commands->Add(std::move(commands));
}

void TEditForm::CreateMenus() {
  // A menu from the commands' names, in order; "-" is a separator.
  auto fill = [this](QMenu* menu, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
      if (QStringView(name) == u"-") menu->addSeparator();
      else
        menu->addAction(Command(name));
    }
  };
  MenuEdit = new QMenu(this);
  MenuEdit->setObjectName(QStringLiteral("MenuEdit"));
  fill(MenuEdit, {u"mnTemplates", u"-", u"actPaste", u"actCopy", u"actCut", u"mnSelLine", u"actSelectAll"});
  QMenu* editing = MenuEdit->addMenu(QStringLiteral("Редактирование"));
  editing->setObjectName(QStringLiteral("SubMenuEditList"));
  fill(editing, {u"mnSubIndentBlock", u"mnSubUnIndentBlock", u"-", u"actUpperCase", u"actLowerCase", u"-",
                 u"mnSubCommentBlock", u"mnSubUnCommentBlock"});
  fill(MenuEdit, {u"-", u"actSearch", u"mnFilter", u"actReplace", u"-", u"mnSPHelp", u"mnCount", u"mnSelect",
                  u"mnObjRunCode", u"-", u"mnSpecialSymb", u"mnDelMarkers", u"mnSaveTempl", u"mnReloadTempl", u"-",
                  u"mnChooseFont", u"mnChooseBackground"});
  QAction* templates = Command(u"mnTemplates");
  QFont bold = templates->font();
  bold.setBold(true);
  templates->setFont(bold);
  MenuEdit->setDefaultAction(templates);
  // The editor tells of a new selection only when it next paints; the menu may come first.
  connect(MenuEdit, &QMenu::aboutToShow, m_commands, &TCommandTable::Update);

  MenuEditButton = new QMenu(this);
  MenuEditButton->setObjectName(QStringLiteral("MenuEditButton"));
  fill(MenuEditButton, {u"actReplace", u"-", u"mnIndentBlock", u"mnUnIndentBlock", u"-", u"actUpperCase",
                        u"actLowerCase", u"-", u"mnCommentBlock", u"mnUnCommentBlock"});

  MenuRunQuery = new QMenu(this);
  MenuRunQuery->setObjectName(QStringLiteral("MenuRunQuery"));
  fill(MenuRunQuery, {u"actLiveQuery", u"actEstimatedPlan", u"actActualPlan"});
}

void TEditForm::CreateToolBar() {
  ToolBar = addToolBar(QStringLiteral("ToolBar"));
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(16, 16));
  ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Only the tool bar itself: its buttons keep the application's style.
  auto* style = new TToolBarStyle;
  style->setParent(ToolBar);
  ToolBar->setStyle(style);
  // No fixed height: the buttons that do not fit open, under the tool bar's chevron, in rows
  // of their own below it, and a fixed height would cut those rows off.
  // A blank: a disabled button one button wide that separates groups.
  auto blank = [this] {
    auto* b = new QToolButton(ToolBar);
    b->setAutoRaise(true);
    b->setEnabled(false);
    b->setFixedSize(22, 22);
    return ToolBar->addWidget(b);
  };
  auto add = [this](std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) ToolBar->addAction(Command(name));
  };
  add({u"actOpen", u"actSave", u"actSaveTempl"});
  m_fileBlank = blank();
  add({u"actToBottom", u"actToTop", u"actSearch"});
  cbFind = new QComboBox(ToolBar);
  cbFind->setObjectName(QStringLiteral("cbFind"));
  cbFind->setEditable(true);
  cbFind->setInsertPolicy(QComboBox::NoInsert);
  cbFind->setFixedWidth(250);
  cbFind->setMaxVisibleItems(20);
  cbFind->setFocusPolicy(Qt::ClickFocus);
  ToolBar->addWidget(cbFind);
  add({u"actFindNext", u"actFindPrevious"});
  blank();
  add({u"actSelectAll", u"actPaste", u"actCopy", u"actCut"});
  tbEditList = new QToolButton(ToolBar);
  tbEditList->setObjectName(QStringLiteral("tbEditList"));
  tbEditList->setText(QStringLiteral("Редактирование"));
  tbEditList->setToolTip(QStringLiteral("Редактирование"));
  tbEditList->setIcon(EditImage(QStringLiteral("tbEditList")));
  tbEditList->setAutoRaise(true);
  tbEditList->setMenu(MenuEditButton);
  tbEditList->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbEditList, &QToolButton::clicked, tbEditList, &QToolButton::showMenu);
  ToolBar->addWidget(tbEditList);
  add({u"actReloadInDB"});
  blank();
  add({u"actSQLExecute", u"actSQLStop"});
  if (auto* run = qobject_cast<QToolButton*>(ToolBar->widgetForAction(Command(u"actSQLExecute")))) {
    run->setMenu(MenuRunQuery);
    run->setPopupMode(QToolButton::MenuButtonPopup);
  }
  blank();
  add({u"actExportToExcel"});
  blank();
  add({u"actCloseRes", u"actReturn"});
  m_exitBlanks = {blank(), blank()};
  add({u"actExit"});
}

void TEditForm::CreateLayout() {
  MainPanel = new QWidget(this);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  auto* column = new QVBoxLayout(MainPanel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  SynEdit = new TSynEdit(MainPanel);
  SynEdit->setObjectName(QStringLiteral("SynEdit"));
  SynEdit->PopupMenu = MenuEdit;
  Panel = new TResultPanel(MainPanel);
  Panel->DropTarget = SynEdit->viewport();
  Splitter = new TSplitterBar(SynEdit, Panel, MainPanel);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->hide();
  column->addWidget(SynEdit, 1);
  column->addWidget(Splitter);
  column->addWidget(Panel);
  setCentralWidget(MainPanel);
}

void TEditForm::CreateStatusBar() {
  StatusBar = new StatusPanels({100, 100, 150, 80, 300, 50}, this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);
  // The changed state and the run state stand out: bold, in colour, at the panel's top.
  auto drawn = [this](int panel, const QColor& color) {
    StatusBar->setPanelPainter(panel, [this, panel, color](QPainter& p, const QRect& r) {
      QFont f = StatusBar->font();
      f.setBold(true);
      p.setFont(f);
      p.setPen(color);
      p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 StatusBar->panelText(panel));
    });
  };
  drawn(3, QColor(0x80, 0x00, 0x00));
  drawn(5, QColor(0x00, 0x00, 0xFF));
}

void TEditForm::ApplyDockedState() {
  // The docked window has no file and no window of its own to leave or close; it is the
  // only one that re-reads the previewed object and sets the editors' look.
  for (const char16_t* name : {u"actReturn", u"actExit", u"actOpen", u"actSave", u"actSaveTempl"})
    Command(name)->setVisible(!m_docked);
  // Without actReturn and actExit their blanks separate nothing, and would only take room.
  for (QAction* a : m_exitBlanks + QList<QAction*>{m_fileBlank}) a->setVisible(!m_docked);
  for (const char16_t* name : {u"actReloadInDB", u"mnFilter", u"mnChooseFont", u"mnChooseBackground"})
    Command(name)->setVisible(m_docked);
}

void TEditForm::CopyLookFrom(const TEditForm* other) {
  if (!other || other == this) return;
  if (EditorFont() != other->EditorFont()) SetEditorFont(other->EditorFont());
  if (EditorColor() != other->EditorColor()) SetEditorColor(other->EditorColor());
}

void TEditForm::SetEditorColor(const QColor& color) {
  m_color = color;
  SynEdit->Highlighter()->SetEditorPaper(color);
  SynEdit->setPaper(color);
  SynEdit->setCaretLineBackgroundColor(ActiveLineColor(color));
}

void TEditForm::SetEditorFont(const QFont& font) {
  m_font = font;
  SynEdit->Highlighter()->SetEditorFont(font);
}

void TEditForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  MakeCaption();
  if (!m_docked) {
    setMinimumHeight(MinimumFormHeight());
    // A new window is for typing: the editor takes the keys, not the first tool button.
    if (!focusWidget() || focusWidget() == this) SynEdit->setFocus();
  }
}

void TEditForm::closeEvent(QCloseEvent* event) {
  // A running query keeps its window; the status bar says why, without a box that would
  // stop every window a "close all" reaches.
  if (IsRunning()) {
    ShowRunKeepsWindow();
    event->ignore();
    return;
  }
  if (!AskToSave()) {
    event->ignore();
    return;
  }
  CloseObjList();
  QMainWindow::closeEvent(event);
}

void TEditForm::changeEvent(QEvent* event) {
  // A result column's description label does not outlive the window's activation.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) Panel->FreeHint();
  QMainWindow::changeEvent(event);
}

int TEditForm::MinimumFormHeight() const {
  // Qt's heights leave out the frame, so the caption's height has no part in the sum.
  const int fixed = StatusBar->height() + Splitter->height() + ToolBar->height();
  return fixed + 2 * Splitter->MinSize + 1;
}

bool TEditForm::FormCanResize(int newHeight) const { return newHeight >= MinimumFormHeight(); }

bool TEditForm::IsShortcutOfWindows(const QKeySequence& key) const {
  // This window's actions and those of the windows it lives in (the main window's keys
  // work everywhere).
  QList<QAction*> actions = m_commands->Actions();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) actions += w->actions();
  for (QAction* a : actions)
    if (a->isVisible() && a->shortcuts().contains(key)) return true;
  return false;
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
  // The keys of the windows' actions (Ctrl+D connects, Ctrl+F4 closes) come before the
  // editor's own bindings of the same keys.
  if (watched == SynEdit && event->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (IsShortcutOfWindows(QKeySequence(ke->keyCombination()))) {
      event->ignore();
      return true;
    }
  }
  // A click into the editor, or the focus going to another control of this window, closes
  // the completion list; the window losing the activation does not.
  if (watched == SynEdit->viewport() && event->type() == QEvent::MouseButtonPress) CloseObjList();
  if (watched == SynEdit && event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) CloseObjList();
  }
  // Then the editor's key table, before the editor's own bindings.
  if (watched == SynEdit && event->type() == QEvent::KeyPress && SynEditKeyDown(static_cast<QKeyEvent*>(event)))
    return true;
  return QMainWindow::eventFilter(watched, event);
}

void TEditForm::MakeCaption() {
  // The caption follows the file and the connection, and so do the commands' rules.
  m_commands->Update();
  if (m_docked) {
    StatusBar->setPanelText(3, SynEdit->isModified() ? QStringLiteral("Изменён") : QString());
    return;
  }
  QString caption = m_connection.Caption();
  if (!m_fileName.isEmpty()) caption += QStringLiteral(" [") + m_fileName + QLatin1Char(']');
  if (m_fileIsChanged) caption += QLatin1Char('*');
  setWindowTitle(caption);
  StatusBar->setPanelText(3, m_fileIsChanged ? QStringLiteral("Изменён") : QString());
}

void TEditForm::ShowStatusBarInfo() {
  StatusBar->setPanelText(0, QStringLiteral("Строк: %1").arg(SynEdit->LineCount()));
  StatusBar->setPanelText(1, QStringLiteral("%1:%2").arg(SynEdit->CaretLine() + 1).arg(SynEdit->CaretColumn() + 1));
  SynEdit->AdjustToText();
  cbFindChange();
}

void TEditForm::SynEditStatusChange() {
  ShowStatusBarInfo();
  if (!m_fileName.isEmpty()) m_fileIsChanged = SynEdit->isModified();
  MakeCaption();
  FollowTyping();
}

void TEditForm::ShowDefinition(const TPrcInfo* info) {
  // A newly shown entry never sits above the results of an earlier query.
  ShowPanel(false);
  SynEdit->setUpdatesEnabled(false);
  SynEdit->SetUtf8Text(info ? info->Definition.toUtf8() : QByteArray());
  // With no server to ask (a catalogue from a file), the source's own head tells.
  if (info && (m_connection.IsOpen() ? m_connection.DB.dialect().definitionNeedsAlter()
                                     : FileDefinitionNeedsAlter(info->Definition.toString())))
    SynEdit->CreateToAlter();
  SynEdit->setUpdatesEnabled(true);
  ShowStatusBarInfo();
  MakeCaption();
}

bool TEditForm::HasUnsavedText() const {
  if (m_docked) return false;
  if (!m_fileName.isEmpty()) return m_fileIsChanged;
  return SynEdit->isModified() && SynEdit->length() > 0;
}

bool TEditForm::TextWouldBeLost() const {
  if (m_docked) return SynEdit->isModified() && SynEdit->length() > 0;
  return HasUnsavedText();
}

bool TEditForm::AskToSave() {
  if (!TextWouldBeLost()) return true;
  if (m_docked && m_keptVersion == m_textVersion) return false;
  const QString question = m_fileName.isEmpty()
                             ? QStringLiteral("Текст запроса не сохранён в файле. Сохранить его?")
                             : QStringLiteral("Файл %1 изменён. Сохранить изменения?").arg(m_fileName);
  bool mayGo = false;
  switch (platform::ui().message(this, QStringLiteral("Сохранение"), question, QMessageBox::Question,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
  case QMessageBox::Yes:
    // A save that was cancelled or failed keeps the text.
    mayGo = Save() && !TextWouldBeLost();
    break;
  case QMessageBox::No: return true;
  default: break;
  }
  if (!mayGo) m_keptVersion = m_textVersion;
  return mayGo;
}

QString TEditForm::GetFileDescr() const { return m_fileName.isEmpty() ? QStringLiteral("<новый>") : m_fileName; }

QString TEditForm::GetFormDescr() const {
  return FormDescr(SynEdit->LineCount(), [this](int line) { return SynEdit->LineText(line); });
}

bool TEditForm::OpenFile(const QString& AFileName) {
  sqlfile::Text text;
  try {
    platform::CursorGuard wait;
    text = sqlfile::read(AFileName);
  } catch (const sqlfile::Error& e) {
    // The window keeps its text and its file: binding it to a file it could not read would
    // let the next save overwrite that file with whatever the window shows.
    platform::showException(this, e.message());
    return false;
  }
  platform::CursorGuard wait;
  m_fileName = QFileInfo(AFileName).absoluteFilePath();
  ShowPanel(false);
  m_fileFormat = text.format;
  SynEdit->markerDeleteAll();
  SynEdit->setEolMode(eolModeOf(m_fileFormat.lineBreak));
  SynEdit->SetUtf8Text(text.utf8);
  m_fileIsChanged = false;
  MakeCaption();
  ShowStatusBarInfo();
  return true;
}

void TEditForm::actOpenExecute() {
  const QString path = platform::ui().openFileName(this, QStringLiteral("Открыть файл"), QString(), OpenFilter);
  if (path.isEmpty()) return;
  // A plan goes into the result panel and leaves the text alone; a file's text takes the
  // place of the window's, so nothing unsaved goes unasked.
  if (IsPlanFile(path)) OpenPlanFile(path);
  else if (AskToSave())
    OpenFile(path);
}

bool TEditForm::Save() {
  // The docked preview has no file: its text is written where the user says, each time.
  QString path = m_docked ? QString() : m_fileName;
  if (path.isEmpty()) {
    path = platform::ui().saveFileName(this, QStringLiteral("Сохранить файл"), QString(), SqlFilter,
                                       QStringLiteral("sql"));
    if (path.isEmpty()) return false;
  }
  return SaveTo(path);
}

bool TEditForm::SaveTo(const QString& path) {
  try {
    platform::CursorGuard wait;
    sqlfile::write(path, SynEdit->Utf8Text(), m_fileFormat);
  } catch (const sqlfile::Error& e) {
    platform::showException(this, e.message());
    return false;
  }
  if (!m_docked) m_fileName = QFileInfo(path).absoluteFilePath();
  m_fileIsChanged = false;
  SynEdit->setModified(false);
  MakeCaption();
  return true;
}

void TEditForm::actReturnExecute() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  owner->raise();
  owner->activateWindow();
}

void TEditForm::actExitExecute() {
  // Ctrl+F4 closes the window the user is in, never another one.
  if (isActiveWindow()) close();
}

void TEditForm::actReloadInDBExecute() {
  if (m_docked) emit ReloadRequested();
}

void TEditForm::mnChooseFontClick() {
  QFont font = m_font;
  if (platform::ui().chooseFont(this, font)) SetEditorFont(font);
}

void TEditForm::mnChooseBackgroundClick() {
  QColor color = m_color;
  if (platform::ui().chooseColor(this, color)) SetEditorColor(color);
}
