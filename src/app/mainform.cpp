#include "app/mainform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/icons.h"
#include "catalogue/prctreemodel.h"
#include "common/colors.h"
#include "common/statuspanels.h"
#include "connection/connectform.h"
#include "editor/editform.h"
#include "platform/settings.h"
#include "platform/ui.h"

TMainForm* MainForm = nullptr;

void (*TMainForm::ForcedExit)(int) = [](int code) { std::_Exit(code); };

namespace {

QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint, int image) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QString::fromLatin1(name));
  a->setToolTip(hint);
  a->setStatusTip(hint);
  if (image >= 0) a->setIcon(MainImage(image));
  return a;
}

QAction* makeItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QLabel* makeLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  return l;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  MainForm = this;
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tarvenix"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  resize(1284, 761);

  CreateActions();
  CreateMenus();
  CreateToolBar();

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter"));
  auto* left = new QWidget(splitter);
  left->setObjectName(QStringLiteral("PanelLeft"));
  CreateLeftPanel(left);
  PanelEdit = new QWidget(splitter);
  PanelEdit->setObjectName(QStringLiteral("PanelEdit"));
  auto* editLayout = new QVBoxLayout(PanelEdit);
  editLayout->setContentsMargins(0, 0, 0, 0);
  splitter->addWidget(left);
  splitter->addWidget(PanelEdit);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({529, 1284 - 529});
  setCentralWidget(splitter);

  // The long-lived windows, in the order the rest of the program expects them.
  ConnectForm = new TConnectForm(this);
  EditForm = new TEditForm(this, true);
  editLayout->addWidget(EditForm);

  ShowStatusBarInfo();
  SetSelCount(0);
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
  // The tree is destroyed with the widgets, after the catalogue it shows: it must not read
  // freed entries while it goes.
  if (PrcModel) PrcModel->Clear();
}

void TMainForm::CreateActions() {
  actConnect = makeAction(this, "actConnect", "Подключение", "Подключение к базе данных", 0);
  actConnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  actNew = makeAction(this, "actNew", "Новый", "Новое окно запроса", 6);
  actNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  actRefresh = makeAction(this, "actRefresh", "Обновить", "Обновить список объектов", 1);
  actRefresh->setEnabled(false);
  actOpen = makeAction(this, "actOpen", "Открыть", "Открыть сохранённый список объектов", 2);
  actSave = makeAction(this, "actSave", "Сохранить", "Сохранить список объектов", 3);
  actCompare = makeAction(this, "actCompare", "Сравнить", "Сравнить два списка", 4);
  actCompare->setVisible(false);
  actExit = makeAction(this, "actExit", "Выход", "Выход", 5);
  actHelp = makeAction(this, "actHelp", "Справка", "Справка", 8);
  actHelp->setShortcut(QKeySequence(Qt::Key_F1));
  actShowAllWnd = makeAction(this, "actShowAllWnd", "Показать все окна (Ctrl+Alt+`)", "Показать все окна", -1);
  actShowAllWnd->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_QuoteLeft));
  actShowTables = makeAction(this, "actShowTables", "Таблицы", "Таблицы и представления", 9);
  actShowTables->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
  actShowTables->setEnabled(false);

  MainActionList = {actConnect, actNew, actRefresh, actOpen, actSave, actCompare,
                    actExit, actHelp, actShowAllWnd, actShowTables};
  for (QAction* a : MainActionList) {
    a->setShortcutContext(Qt::ApplicationShortcut);
    addAction(a);
  }

  connect(actConnect, &QAction::triggered, this, &TMainForm::actConnectExecute);
  connect(actNew, &QAction::triggered, this, &TMainForm::actNewExecute);
  connect(actExit, &QAction::triggered, this, &QWidget::close);
}

void TMainForm::CreateMenus() {
  MenuPrcVT = new QMenu(this);
  MenuPrcVT->setObjectName(QStringLiteral("MenuPrcVT"));
  // The keys of these items are handled by the tree itself; the tab only puts the key text
  // in the menu's short-cut column.
  mnSelectNode = makeItem(MenuPrcVT, "mnSelectNode", "Выделить\tSpace");
  mnFindNext = makeItem(MenuPrcVT, "mnFindNext", "Следующее выделение\tAlt+Down");
  mnFindPrevious = makeItem(MenuPrcVT, "mnFindPrevious", "Предыдущее выделение\tAlt+Up");
  MenuPrcVT->addSeparator();
  mnNewEdit = makeItem(MenuPrcVT, "mnNewEdit", "Открыть в новом окне\tEnter");
  mnObjRunCode = makeItem(MenuPrcVT, "mnObjRunCode", "Построить код вызова");
  mnObjRunCode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  mnExpand = makeItem(MenuPrcVT, "mnExpand", "Развернуть полностью");
  mnExpand->setShortcut(QKeySequence(Qt::Key_F4));
  mnReloadInfo = makeItem(MenuPrcVT, "mnReloadInfo", "Перечитать из БД");
  mnReloadInfo->setShortcut(QKeySequence(Qt::Key_F5));
  mnReloadInfo->setEnabled(false);
  MenuPrcVT->addSeparator();
  mnFilter = makeItem(MenuPrcVT, "mnFilter", "Фильтр");
  mnFilter->setShortcut(QKeySequence(Qt::Key_F7));
  mnResetFilter = makeItem(MenuPrcVT, "mnResetFilter", "Снять фильтр\tAlt+F7");
  mnCollapseAll = makeItem(MenuPrcVT, "mnCollapseAll", "Свернуть всё");
  MenuPrcVT->addSeparator();

  MenuPrcName = new QMenu(this);
  MenuPrcName->setObjectName(QStringLiteral("MenuPrcName"));
  mnAddBookmark = makeItem(MenuPrcName, "mnAddBookmark", "Добавить закладку");
  mnDeleteBookmark = makeItem(MenuPrcName, "mnDeleteBookmark", "Удалить закладку");

  MenuWndButton = new QMenu(this);
  MenuWndButton->setObjectName(QStringLiteral("MenuWndButton"));
  MenuWndButton->addAction(actShowAllWnd);
  mnShowAllWnd = actShowAllWnd;
  mnCloseForms = makeItem(MenuWndButton, "mnCloseForms", "Закрыть все окна");
  MenuWndButton->addSeparator();
}

void TMainForm::CreateToolBar() {
  auto* bar = addToolBar(QStringLiteral("ToolBar"));
  bar->setObjectName(QStringLiteral("ToolBar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(32, 32));
  bar->setFixedHeight(38 + 4);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto blank = [&](bool enabled) {
    auto* b = new QToolButton(bar);
    b->setFixedSize(39, 38);
    b->setAutoRaise(true);
    b->setEnabled(enabled);
    bar->addWidget(b);
  };
  for (QAction* a : {actConnect, actNew, actShowTables, actRefresh, actOpen, actSave, actCompare, actHelp})
    bar->addAction(a);
  blank(true);
  tbWindows = new QToolButton(bar);
  tbWindows->setObjectName(QStringLiteral("tbWindows"));
  tbWindows->setText(QStringLiteral("Окна"));
  tbWindows->setToolTip(QStringLiteral("Список окон"));
  tbWindows->setIcon(MainImage(7));
  tbWindows->setIconSize(QSize(32, 32));
  tbWindows->setAutoRaise(true);
  tbWindows->setMenu(MenuWndButton);
  tbWindows->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(tbWindows);
  blank(false);
  bar->addAction(actExit);
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->defaultAction() || b == tbWindows) b->setFixedSize(39, 38);
}

void TMainForm::CreateLeftPanel(QWidget* parent) {
  parent->setMinimumWidth(200);
  auto* column = new QVBoxLayout(parent);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  FilterBar = new QWidget(parent);
  FilterBar->setObjectName(QStringLiteral("FilterBar"));
  FilterBar->setFixedHeight(36);
  auto* row = new QHBoxLayout(FilterBar);
  row->setContentsMargins(4, 0, 4, 0);
  QFont big(QStringLiteral("Tahoma"));
  big.setPointSize(10);
  row->addWidget(makeLabel(QStringLiteral("Имя"), FilterBar));
  cbPrcName = new QComboBox(FilterBar);
  cbPrcName->setObjectName(QStringLiteral("cbPrcName"));
  cbPrcName->setEditable(true);
  cbPrcName->setInsertPolicy(QComboBox::NoInsert);
  cbPrcName->setMaxVisibleItems(40);
  cbPrcName->setFont(big);
  cbPrcName->setMinimumWidth(120);
  cbPrcName->setMaximumWidth(281);
  cbPrcName->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cbPrcName, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { MenuPrcName->popup(cbPrcName->mapToGlobal(p)); });
  row->addWidget(cbPrcName, 1);
  row->addWidget(makeLabel(QStringLiteral("Владелец"), FilterBar));
  cbOwner = new QComboBox(FilterBar);
  cbOwner->setObjectName(QStringLiteral("cbOwner"));
  cbOwner->setMaxVisibleItems(40);
  cbOwner->setFont(big);
  cbOwner->setFixedWidth(122);
  cbOwner->setFocusPolicy(Qt::ClickFocus);
  row->addWidget(cbOwner);
  btnFilter = new QToolButton(FilterBar);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnFilter->setCheckable(true);
  btnFilter->setFixedSize(24, 24);
  btnFilter->setToolTip(QStringLiteral("Установить фильтр (F7)"));
  btnFilter->setText(QStringLiteral("Ф"));
  row->addWidget(btnFilter);
  column->addWidget(FilterBar);

  edFile = new QLineEdit(parent);
  edFile->setObjectName(QStringLiteral("edFile"));
  edFile->setReadOnly(true);
  QPalette pal = edFile->palette();
  pal.setColor(QPalette::Text, Qt::blue);
  edFile->setPalette(pal);
  edFile->hide();
  column->addWidget(edFile);

  PrcVT = new QTreeView(parent);
  PrcVT->setObjectName(QStringLiteral("PrcVT"));
  PrcVT->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PrcVT, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { MenuPrcVT->popup(PrcVT->viewport()->mapToGlobal(p)); });
  for (QAction* a : MenuPrcVT->actions()) {
    if (a->shortcut().isEmpty()) continue;
    a->setShortcutContext(Qt::WidgetShortcut);
    PrcVT->addAction(a);
  }
  column->addWidget(PrcVT, 1);
  SetupPrcVT();

  MainStatusBar = new StatusPanels({30, 210, 150, 50}, parent);
  MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
  // Panel 0 is the connection lamp: green while DB is open, red otherwise.
  MainStatusBar->setPanelPainter(0, [this](QPainter& p, const QRect& r) {
    p.fillRect(QRect(QPoint(6, 6), QPoint(r.width() - 6 - 1, r.height() - 1 - 1)),
               DB.isOpen() ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00));
  });
  column->addWidget(MainStatusBar);
}

void TMainForm::FreezeForm(bool FlFreeze) {
  m_frozen = FlFreeze;
  // Blocked signals keep an action from running while its look stays as it is.
  for (QAction* a : MainActionList) a->blockSignals(FlFreeze);
  FilterBar->setEnabled(!FlFreeze);
  PrcVT->setEnabled(!FlFreeze);
  if (FlFreeze && !focusWidget()) setFocus();
}

QList<TEditForm*> TMainForm::EditForms() const {
  QList<TEditForm*> forms;
  if (EditForm) forms << EditForm;
  for (TEditForm* f : findChildren<TEditForm*>(Qt::FindDirectChildrenOnly))
    if (f != EditForm) forms << f;
  return forms;
}

bool TMainForm::IsActiveQuery() const {
  for (TEditForm* f : EditForms())
    if (f->Process) return true;
  return false;
}

void TMainForm::ShowStatusBarInfo() {
  int total = 0, shown = 0;
  if (auto* model = PrcVT->model()) {
    total = model->rowCount();
    for (int i = 0; i < total; ++i)
      if (!PrcVT->isRowHidden(i, QModelIndex())) ++shown;
  }
  MainStatusBar->setPanelText(1, QStringLiteral("Всего объектов: %1").arg(PrcList.size()));
  QString text = QStringLiteral("Показано: %1").arg(shown);
  if (Filter.IsOn) text += QStringLiteral(" (Фильтр)");
  MainStatusBar->setPanelText(2, text);
}

void TMainForm::SetSelCount(int value) {
  FSelCount = value;
  MainStatusBar->setPanelText(3, value == 0 ? QString() : QStringLiteral("Выделено: %1").arg(value));
}

void TMainForm::LoadGlobalSettings() {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  if (!reg.hasKey(key)) return;
  if (auto color = reg.readInt(key, "EditorColor")) EditForm->SetEditorColor(ColorFromNumber(*color));
  QFont font = EditForm->EditorFont();
  if (auto name = reg.readString(key, "EditorFontName")) font.setFamily(*name);
  if (auto size = reg.readInt(key, "EditorFontSize"); size && *size > 0) font.setPointSize(*size);
  EditForm->SetEditorFont(font);
}

void TMainForm::SaveGlobalSettings() {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  platform::Settings::Batch batch(reg);
  const QFont font = EditForm->EditorFont();
  reg.writeInt(key, "EditorColor", ColorToNumber(EditForm->EditorColor()));
  reg.writeString(key, "EditorFontName", font.family());
  reg.writeInt(key, "EditorFontSize", font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!m_settingsLoaded) {
    m_settingsLoaded = true;
    LoadGlobalSettings();
  }
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    FStopLoading = true;
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (m_frozen) {
    event->ignore();
    return;
  }
  if (platform::ui().message(this, QStringLiteral("Tarvenix"), QStringLiteral("Закрыть программу?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  SaveGlobalSettings();
  if (IsActiveQuery()) StopQueriesAtExit();
  event->accept();
  // Query windows are top-level windows of their own; they end with the program.
  for (TEditForm* f : EditForms())
    if (f != EditForm) f->hide();
}

void TMainForm::StopQueriesAtExit() {
  for (TEditForm* f : EditForms()) f->StopProcess();
  // The workers hand their steps to this thread, so keep serving events while waiting.
  QElapsedTimer t;
  t.start();
  while (IsActiveQuery() && t.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!IsActiveQuery()) return;
  platform::ui().message(this, QStringLiteral("Выход"),
                         QStringLiteral("Невозможно прервать соединение. Программа будет завершена аварийно."),
                         QMessageBox::Warning);
  ForcedExit(0);
}

void TMainForm::actNewExecute() {
  // The window takes EditForm's font and colour and follows the connection by itself.
  auto* form = new TEditForm(this);
  form->ShowStatusBarInfo();
  form->show();
}

