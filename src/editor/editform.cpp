#include "editor/editform.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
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
#include "common/splitterbar.h"
#include "common/statuspanels.h"
#include "common/uiutils.h"
#include "connection/connectionservice.h"
#include "editor/editicons.h"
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

// A menu item with a caption of its own (the key in the short-cut column) that runs an
// action and is enabled exactly when the action is.
QAction* proxyItem(QMenu* menu, const char* name, const QString& caption, QAction* target) {
  QAction* item = makeItem(menu, name, caption);
  QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
  auto follow = [item, target] { item->setEnabled(target->isEnabled()); };
  QObject::connect(target, &QAction::changed, item, follow);
  follow();
  return item;
}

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
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateLayout();
  CreateStatusBar();
  CreateSearch();
  CreateEditing();
  CreateTemplates();
  ApplyDockedState();

  SetEditorFont(QFont(QString::fromLatin1(platform::settingkeys::kEditorFontName.fallback),
                      platform::settingkeys::kEditorFontSize.fallback));
  SetEditorColor(ColorFromNumber(platform::settingkeys::kEditorColor.fallback));
  SynEdit->setEolMode(eolModeOf(FileFormat.lineBreak));
  setWindowTitle(m_connection.Caption());

  SynEdit->installEventFilter(this);
  SynEdit->viewport()->installEventFilter(this);
  connect(SynEdit, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { SynEditStatusChange(); });
  // Completion follows each key at once, not from the paint after it.
  connect(SynEdit, &TSynEdit::KeyProcessed, this, &TEditForm::FollowTyping);
  connect(SynEdit, &QsciScintilla::modificationChanged, this, &TEditForm::SynEditStatusChange);
  ShowStatusBarInfo();
  InstallRunner();
  CreatePlans();
  connect(actExportToExcel, &QAction::triggered, this, &TEditForm::ExportToExcel);
  connect(Panel, &TResultPanel::Shown, actExportToExcel, &QAction::setEnabled);
  // Shift+F4 in a grid exports like the window's own command.
  connect(Panel, &TResultPanel::ExportRequested, this, &TEditForm::ExportToExcel);
  connect(&m_connection, &TConnectionService::Changed, this, &TEditForm::OnConnectStateChanged);
}

void TEditForm::ExportToExcel() { Panel->ExportToExcel(); }

TEditForm::~TEditForm() {
  // The run going on, if any, ends before the window it reports to, and the result panel,
  // whose grids still lose the focus as they go, tells this window nothing more.
  delete m_run;
  Panel->disconnect(this);
}

void TEditForm::CreateActions() {
  struct Def {
    QAction** target;
    const char* name;
    const char* caption;
    const char* hint;
    bool enabled;
  };
  const Def defs[] = {
      {&actOpen, "actOpen", "Открыть файл", "Открыть файл (Crrl+O)", true},
      {&actSave, "actSave", "Сохранить файл", "Сохранить файл (Ctrl+S)", true},
      {&actSaveTempl, "actSaveTempl", "Сохранить шаблон", "Сохранить как файл шаблона", true},
      {&actToBottom, "actToBottom", "Перейти в конец", "Перейти в конец (Ctrl+End)", true},
      {&actToTop, "actToTop", "Перейти в начало", "Перейти в начало (Ctrl+Home)", true},
      {&actSearch, "actSearch", "Поиск", "Поиск (Ctrl+F)", true},
      {&actFindNext, "actFindNext", "Следующий", "Следующий (F3)", true},
      {&actFindPrevious, "actFindPrevious", "Предыдущий", "Предыдущий (Shift+F3)", true},
      {&actSelectAll, "actSelectAll", "Выделить всё", "Выделить всё (Ctrl+A)", true},
      {&actCut, "actCut", "Вырезать", "Вырезать (Ctrl+X)", false},
      {&actCopy, "actCopy", "Копировать", "Копировать (Ctrl+C)", false},
      {&actPaste, "actPaste", "Вставить", "Вставить (Ctrl+V)", true},
      {&actReplace, "actReplace", "Заменить\tCtrl+R", "Заменить (Ctrl+R)", false},
      {&actIndent, "actIndent", "Сдвиг вперёд (Tab)", "Сдвиг вперёд (Tab)", false},
      {&actUnIndent, "actUnIndent", "Сдвиг назад (Shift+Tab)", "Сдвиг назад (Shift+Tab)", false},
      {&actUpperCase, "actUpperCase", "Верхний регистр", "Верхний регистр", false},
      {&actLowerCase, "actLowerCase", "Нижний регистр", "Нижний регистр", false},
      {&actComment, "actComment", "Закомментировать", "Закомментировать", false},
      {&actUnComment, "actUnComment", "Раскомментировать", "Раскомментировать", false},
      {&actSQLExecute, "actSQLExecute", "Выполнить запрос", "Выполнить запрос (Ctrl+E)", false},
      {&actSQLStop, "actSQLStop", "Прервать", "Прервать выполнение (Esc)", false},
      {&actLiveQuery, "actLiveQuery", "Выполнить Live Query (Ctrl+Alt+E)", "Выполнить Live Query", false},
      {&actExportToExcel, "actExportToExcel", "Выгрузить в Excel", "Выгрузить результаты в Excel (Shift+F4)", false},
      {&actCloseRes, "actCloseRes", "Закрыть", "Закрыть панель результатов (Shift+Esc)", true},
      {&actReloadInDB, "actReloadInDB", "Перечитать из БД", "Перечитать из БД (F5)", false},
      {&actReturn, "actReturn", "Возврат", "Перейти в главное окно (Ctrl+`)", true},
      {&actExit, "actExit", "Закрыть", "Закрыть", true},
  };
  for (const Def& d : defs) {
    auto* a = new QAction(QString::fromUtf8(d.caption), this);
    a->setObjectName(QString::fromLatin1(d.name));
    a->setToolTip(QString::fromUtf8(d.hint));
    a->setEnabled(d.enabled);
    a->setIcon(EditImage(a->objectName()));
    *d.target = a;
    ActionList << a;
  }
  // Keys reach commands as these short-cuts; every other key is the editor's own binding.
  actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  actReturn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft));
  // The run keys work in the editor and in every result control under it.
  actSQLExecute->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  actSQLStop->setShortcut(QKeySequence(Qt::Key_Escape));
  actCloseRes->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape));
  for (QAction* a : {actSQLExecute, actSQLStop, actCloseRes}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addActions(ActionList);

  connect(actOpen, &QAction::triggered, this, &TEditForm::actOpenExecute);
  connect(actSave, &QAction::triggered, this, &TEditForm::actSaveExecute);
  connect(actReturn, &QAction::triggered, this, &TEditForm::actReturnExecute);
  connect(actExit, &QAction::triggered, this, &TEditForm::actExitExecute);
  connect(actReloadInDB, &QAction::triggered, this, &TEditForm::actReloadInDBExecute);
  // The toolbar's plain editing commands; their keys are the editor's own bindings.
  connect(actSelectAll, &QAction::triggered, this, [this] { SynEdit->selectAll(); });
  connect(actCut, &QAction::triggered, this, [this] { SynEdit->cut(); });
  connect(actCopy, &QAction::triggered, this, [this] { SynEdit->copy(); });
  connect(actPaste, &QAction::triggered, this, [this] { SynEdit->paste(); });
  connect(actToTop, &QAction::triggered, this, [this] { SynEdit->SendScintilla(QsciScintilla::SCI_DOCUMENTSTART); });
  connect(actToBottom, &QAction::triggered, this, [this] { SynEdit->SendScintilla(QsciScintilla::SCI_DOCUMENTEND); });
}

void TEditForm::CreateMenus() {
  MenuEdit = new QMenu(this);
  MenuEdit->setObjectName(QStringLiteral("MenuEdit"));
  mnTemplates = makeItem(MenuEdit, "mnTemplates", QStringLiteral("Шаблоны\tCtrl+Q"));
  QFont bold = mnTemplates->font();
  bold.setBold(true);
  mnTemplates->setFont(bold);
  MenuEdit->setDefaultAction(mnTemplates);
  MenuEdit->addSeparator();
  MenuEdit->addActions({actPaste, actCopy, actCut});
  mnSelLine = makeItem(MenuEdit, "mnSelLine", QStringLiteral("Выделить строку\tCtrl+W"));
  MenuEdit->addAction(actSelectAll);
  SubMenuEditList = MenuEdit->addMenu(QStringLiteral("Редактирование"));
  SubMenuEditList->setObjectName(QStringLiteral("SubMenuEditList"));
  mnSubIndentBlock = proxyItem(SubMenuEditList, "mnSubIndentBlock", QStringLiteral("Сдвиг вперёд\tTab"), actIndent);
  mnSubUnIndentBlock =
      proxyItem(SubMenuEditList, "mnSubUnIndentBlock", QStringLiteral("Сдвиг назад\tShift+Tab"), actUnIndent);
  SubMenuEditList->addSeparator();
  SubMenuEditList->addActions({actUpperCase, actLowerCase});
  SubMenuEditList->addSeparator();
  mnSubCommentBlock =
      proxyItem(SubMenuEditList, "mnSubCommentBlock", QStringLiteral("Закомментировать\tCtrl+/"), actComment);
  mnSubUnCommentBlock =
      proxyItem(SubMenuEditList, "mnSubUnCommentBlock", QStringLiteral("Раскомментировать\tCtrl+\\"), actUnComment);
  MenuEdit->addSeparator();
  MenuEdit->addAction(actSearch);
  mnFilter = makeItem(MenuEdit, "mnFilter", QStringLiteral("Поиск по всем объектам"));
  MenuEdit->addAction(actReplace);
  MenuEdit->addSeparator();
  mnSPHelp = makeItem(MenuEdit, "mnSPHelp", QStringLiteral("sp_help '<...>'"));
  mnCount = makeItem(MenuEdit, "mnCount", QStringLiteral("select count(*) from <...>"));
  mnSelect = makeItem(MenuEdit, "mnSelect", QStringLiteral("select top 100 * from <...>"));
  mnObjRunCode = makeItem(MenuEdit, "mnObjRunCode", QStringLiteral("Код вызова объекта"));
  MenuEdit->addSeparator();
  mnSpecialSymb = makeItem(MenuEdit, "mnSpecialSymb", QStringLiteral("Специальные символы"));
  mnSpecialSymb->setCheckable(true);
  mnDelMarkers = makeItem(MenuEdit, "mnDelMarkers", QStringLiteral("Удалить все закладки"));
  mnSaveTempl = makeItem(MenuEdit, "mnSaveTempl", QStringLiteral("Сохранить строку в шаблонах"));
  mnReloadTempl = makeItem(MenuEdit, "mnReloadTempl", QStringLiteral("Обновить шаблоны"));
  MenuEdit->addSeparator();
  mnChooseFont = makeItem(MenuEdit, "mnChooseFont", QStringLiteral("Выбрать шрифт"));
  mnChooseBackground = makeItem(MenuEdit, "mnChooseBackground", QStringLiteral("Выбрать цвет фона"));
  // Commands still to be built stay where they belong, disabled, so that nothing visible
  // does nothing.
  for (QAction* a : {mnTemplates, mnSelLine, mnFilter, mnSPHelp, mnCount, mnSelect, mnObjRunCode, mnSpecialSymb,
                     mnDelMarkers, mnSaveTempl, mnReloadTempl})
    a->setEnabled(false);
  connect(mnChooseFont, &QAction::triggered, this, &TEditForm::mnChooseFontClick);
  connect(mnChooseBackground, &QAction::triggered, this, &TEditForm::mnChooseBackgroundClick);

  MenuEditButton = new QMenu(this);
  MenuEditButton->setObjectName(QStringLiteral("MenuEditButton"));
  MenuEditButton->addAction(actReplace);
  MenuEditButton->addSeparator();
  mnIndentBlock = proxyItem(MenuEditButton, "mnIndentBlock", QStringLiteral("Сдвиг вперёд\tTab"), actIndent);
  mnUnIndentBlock = proxyItem(MenuEditButton, "mnUnIndentBlock", QStringLiteral("Сдвиг назад\tShift+Tab"), actUnIndent);
  MenuEditButton->addSeparator();
  MenuEditButton->addActions({actUpperCase, actLowerCase});
  MenuEditButton->addSeparator();
  mnCommentBlock = proxyItem(MenuEditButton, "mnCommentBlock", QStringLiteral("Закомментировать\tCtrl+/"), actComment);
  mnUnCommentBlock =
      proxyItem(MenuEditButton, "mnUnCommentBlock", QStringLiteral("Раскомментировать\tCtrl+\\"), actUnComment);

  MenuRunQuery = new QMenu(this);
  MenuRunQuery->setObjectName(QStringLiteral("MenuRunQuery"));
  MenuRunQuery->addAction(actLiveQuery);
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
  ToolBar->addActions({actOpen, actSave, actSaveTempl});
  m_fileBlank = blank();
  ToolBar->addActions({actToBottom, actToTop, actSearch});
  cbFind = new QComboBox(ToolBar);
  cbFind->setObjectName(QStringLiteral("cbFind"));
  cbFind->setEditable(true);
  cbFind->setInsertPolicy(QComboBox::NoInsert);
  cbFind->setFixedWidth(250);
  cbFind->setMaxVisibleItems(20);
  cbFind->setFocusPolicy(Qt::ClickFocus);
  ToolBar->addWidget(cbFind);
  ToolBar->addActions({actFindNext, actFindPrevious});
  blank();
  ToolBar->addActions({actSelectAll, actPaste, actCopy, actCut});
  tbEditList = new QToolButton(ToolBar);
  tbEditList->setObjectName(QStringLiteral("tbEditList"));
  tbEditList->setText(QStringLiteral("Редактирование"));
  tbEditList->setToolTip(QStringLiteral("Редактирование"));
  tbEditList->setIcon(EditImage(QStringLiteral("tbEditList")));
  tbEditList->setAutoRaise(true);
  tbEditList->setMenu(MenuEditButton);
  tbEditList->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbEditList, &QToolButton::clicked, this, &TEditForm::tbEditListClick);
  tbEditList->setEnabled(false); // every command of its menu is still to be built
  ToolBar->addWidget(tbEditList);
  ToolBar->addAction(actReloadInDB);
  blank();
  ToolBar->addActions({actSQLExecute, actSQLStop});
  if (auto* run = qobject_cast<QToolButton*>(ToolBar->widgetForAction(actSQLExecute))) {
    run->setMenu(MenuRunQuery);
    run->setPopupMode(QToolButton::MenuButtonPopup);
  }
  blank();
  ToolBar->addAction(actExportToExcel);
  blank();
  ToolBar->addActions({actCloseRes, actReturn});
  // The result panel starts closed, so there is nothing to close yet.
  ToolBar->widgetForAction(actCloseRes)->setEnabled(false);
  m_exitBlanks = {blank(), blank()};
  ToolBar->addAction(actExit);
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
  for (QAction* a : {actReturn, actExit, actOpen, actSave, actSaveTempl, m_fileBlank}) a->setVisible(!m_docked);
  // Without actReturn and actExit their blanks separate nothing, and would only take room.
  for (QAction* a : m_exitBlanks) a->setVisible(!m_docked);
  for (QAction* a : {actReloadInDB, mnFilter, mnChooseFont, mnChooseBackground}) a->setVisible(m_docked);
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
  actSQLExecute->setEnabled(m_connection.IsOpen() && !IsRunning());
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
  QList<QAction*> actions = ActionList;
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
  if (m_docked) {
    StatusBar->setPanelText(3, SynEdit->isModified() ? QStringLiteral("Изменён") : QString());
    return;
  }
  QString caption = m_connection.Caption();
  if (!FileName.isEmpty()) caption += QStringLiteral(" [") + FileName + QLatin1Char(']');
  if (FileIsChanged) caption += QLatin1Char('*');
  setWindowTitle(caption);
  actSave->setEnabled(FileIsChanged || FileName.isEmpty());
  StatusBar->setPanelText(3, FileIsChanged ? QStringLiteral("Изменён") : QString());
}

void TEditForm::ShowStatusBarInfo() {
  StatusBar->setPanelText(0, QStringLiteral("Строк: %1").arg(SynEdit->LineCount()));
  StatusBar->setPanelText(1, QStringLiteral("%1:%2").arg(SynEdit->CaretLine() + 1).arg(SynEdit->CaretColumn() + 1));
  SynEdit->AdjustToText();
  cbFindChange();
}

void TEditForm::SynEditStatusChange() {
  ShowStatusBarInfo();
  if (!FileName.isEmpty()) FileIsChanged = SynEdit->isModified();
  MakeCaption();
  UpdateEditActions();
  FollowTyping();
}

void TEditForm::UpdateEditActions() {
  const bool selected = !SynEdit->SelectionEmpty();
  for (QAction* a :
       {actCopy, actCut, actReplace, actIndent, actUnIndent, actUpperCase, actLowerCase, actComment, actUnComment})
    a->setEnabled(selected);
}

void TEditForm::CreateToAlter() {
  TSynEdit* ed = SynEdit;
  auto isComment = [ed](int line, int index) {
    const long pos = ed->positionFromLineIndex(line, index);
    const long lineEnd = ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    const long styled = ed->SendScintilla(QsciScintilla::SCI_GETENDSTYLED);
    if (styled < lineEnd) ed->SendScintilla(QsciScintilla::SCI_COLOURISE, styled, lineEnd);
    return TSynSQLSyn::IsCommentStyle(int(ed->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, pos)));
  };
  const CreatePosition at = FindCreateToAlter(
      ed->LineCount(), [ed](int line) { return ed->LineText(line); }, isComment);
  if (at.line < 0) return;
  // Not an edit of the user's: nothing to undo, and the text stays unchanged.
  const long pos = ed->positionFromLineIndex(at.line, at.index);
  ed->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
  ed->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, pos, pos + 6);
  ed->SendScintilla(QsciScintilla::SCI_REPLACETARGET, -1, "alter");
  ed->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 1UL);
  ed->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
}

void TEditForm::ShowDefinition(const TPrcInfo* info) {
  // A newly shown entry never sits above the results of an earlier query.
  ShowPanel(false);
  SynEdit->setUpdatesEnabled(false);
  SynEdit->SetUtf8Text(info ? info->Definition.toUtf8() : QByteArray());
  // With no server to ask (a catalogue from a file), the source's own head tells.
  if (info && (m_connection.IsOpen() ? m_connection.DB.dialect().definitionNeedsAlter()
                                     : FileDefinitionNeedsAlter(info->Definition.toString())))
    CreateToAlter();
  SynEdit->setUpdatesEnabled(true);
  ShowStatusBarInfo();
  MakeCaption();
}

bool TEditForm::HasUnsavedText() const {
  if (m_docked) return false;
  if (!FileName.isEmpty()) return FileIsChanged;
  return SynEdit->isModified() && SynEdit->length() > 0;
}

bool TEditForm::TextWouldBeLost() const {
  if (m_docked) return SynEdit->isModified() && SynEdit->length() > 0;
  return HasUnsavedText();
}

bool TEditForm::AskToSave() {
  if (!TextWouldBeLost()) return true;
  if (m_docked && m_keptVersion == m_textVersion) return false;
  const QString question = FileName.isEmpty() ? QStringLiteral("Текст запроса не сохранён в файле. Сохранить его?")
                                              : QStringLiteral("Файл %1 изменён. Сохранить изменения?").arg(FileName);
  bool mayGo = false;
  switch (platform::ui().message(this, QStringLiteral("Сохранение"), question, QMessageBox::Question,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
  case QMessageBox::Yes:
    // A save that was cancelled or failed keeps the text.
    actSaveExecute();
    mayGo = !TextWouldBeLost();
    break;
  case QMessageBox::No: return true;
  default: break;
  }
  if (!mayGo) m_keptVersion = m_textVersion;
  return mayGo;
}

QString TEditForm::GetFileDescr() const { return FileName.isEmpty() ? QStringLiteral("<новый>") : FileName; }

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
  FileName = QFileInfo(AFileName).absoluteFilePath();
  ShowPanel(false);
  FileFormat = text.format;
  SynEdit->markerDeleteAll();
  SynEdit->setEolMode(eolModeOf(FileFormat.lineBreak));
  SynEdit->SetUtf8Text(text.utf8);
  FileIsChanged = false;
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

void TEditForm::actSaveExecute() {
  // The docked preview has no file: its text is written where the user says, each time.
  QString path = m_docked ? QString() : FileName;
  if (path.isEmpty()) {
    path = platform::ui().saveFileName(this, QStringLiteral("Сохранить файл"), QString(), SqlFilter,
                                       QStringLiteral("sql"));
    if (path.isEmpty()) return;
  }
  SaveTo(path);
}

bool TEditForm::SaveTo(const QString& path) {
  try {
    platform::CursorGuard wait;
    sqlfile::write(path, SynEdit->Utf8Text(), FileFormat);
  } catch (const sqlfile::Error& e) {
    platform::showException(this, e.message());
    return false;
  }
  if (!m_docked) FileName = QFileInfo(path).absoluteFilePath();
  FileIsChanged = false;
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

void TEditForm::tbEditListClick() { tbEditList->showMenu(); }

void TEditForm::mnChooseFontClick() {
  QFont font = m_font;
  if (platform::ui().chooseFont(this, font)) SetEditorFont(font);
}

void TEditForm::mnChooseBackgroundClick() {
  QColor color = m_color;
  if (platform::ui().chooseColor(this, color)) SetEditorColor(color);
}
