#include "catalogue/cataloguepanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/catalogueload.h"
#include "catalogue/prctreemodel.h"
#include "catalogue/runcode.h"
#include "common/commands.h"
#include "common/statuspanels.h"
#include "connection/connectionservice.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

namespace {

const QString& dblFilter() {
  static const QString filter = QStringLiteral("Список объектов БД (*.dbl);;Все файлы (*.*)");
  return filter;
}

QLabel* makeLabel(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// The selection is blue with white text while the tree has the keyboard focus, grey
// otherwise, whether or not the window is the active one.
void ShowFocus(QTreeView* vt, bool focused) {
  QPalette pal = vt->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Highlight, focused ? QColor(0x33, 0x66, 0xCC) : QColor(0xA0, 0xA0, 0xA0));
    pal.setColor(group, QPalette::HighlightedText, focused ? Qt::white : Qt::black);
  }
  vt->setPalette(pal);
}

// What the tree does beyond a plain view: its look follows its keyboard focus, and its own
// keys act on the catalogue rather than move in the tree.
class PrcVTEvents : public QObject {
public:
  PrcVTEvents(QTreeView* tree, std::function<bool(const QKeyEvent*)> keys) : QObject(tree), m_keys(std::move(keys)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The tree loses the focus also while the window is being destroyed: only the tree
    // itself is touched then.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      if (auto* tree = qobject_cast<QTreeView*>(watched)) ShowFocus(tree, event->type() == QEvent::FocusIn);
    return event->type() == QEvent::KeyPress && m_keys(static_cast<QKeyEvent*>(event));
  }

private:
  std::function<bool(const QKeyEvent*)> m_keys;
};

constexpr int kExpandLimit = 100;

// Expands node and, depth first, its children, each entry once: an entry met again (called
// from several places, or calling itself) stays collapsed there, which also ends cycles.
void ExpandNode(QTreeView* vt, TPrcTreeModel* model, const QModelIndex& node, std::vector<TPrcInfo*>& visited,
                bool& stop) {
  TPrcInfo* entry = model->Entry(node);
  if (stop || std::find(visited.begin(), visited.end(), entry) != visited.end()) return;
  // Looked up before expanding, so that a node known to call nothing is not expanded.
  if (!model->FetchCallees(node)) {
    stop = true;
    return;
  }
  if (model->hasChildren(node)) vt->expand(node);
  visited.push_back(entry);
  stop = visited.size() == kExpandLimit;
  for (int row = 0; row < model->rowCount(node); ++row)
    ExpandNode(vt, model, model->index(row, 0, node), visited, stop);
}

} // namespace

TCataloguePanel::TCataloguePanel(TCatalogueLoad& load, TConnectionService& connection, QWidget* parent)
    : QWidget(parent), Catalogue(load.Catalogue), m_load(load), m_connection(connection) {
  setObjectName(QStringLiteral("PanelLeft"));
  CreateControls();
  CreateCommands();
  SetupNameBox();
  BookmarksLoad();
  // Made before the window wires the load, so the tree is in place before anyone else hears
  // of Loaded.
  connect(&m_load, &TCatalogueLoad::StageStarted, this, [this](const QString& text) {
    MainStatusBar->setPanelText(1, text);
    MainStatusBar->repaint();
  });
  connect(&m_load, &TCatalogueLoad::Progress, this,
          [this](const QString& text) { MainStatusBar->setPanelText(1, text); });
  connect(&m_load, &TCatalogueLoad::EntriesLoaded, this, &TCataloguePanel::FillOwners);
  connect(&m_load, &TCatalogueLoad::Loaded, this, &TCataloguePanel::ShowLoaded);
  connect(&m_connection, &TConnectionService::Changed, this, [this] {
    MainStatusBar->update();
    m_commands->Update();
  });
  ShowStatusBarInfo();
  SetSelCount(0);
}

TCataloguePanel::~TCataloguePanel() {
  // The tree is destroyed with the widgets, after the catalogue it shows may be gone: it
  // must not read freed entries while it goes.
  PrcModel->Clear();
}

void TCataloguePanel::CreateCommands() {
  m_commands = new TCommandTable(this, QStringLiteral("catalogue"));
  auto focused = [this] { return PrcVT->currentIndex().isValid(); };
  // The tree's items work in the tree; a caption with a tab names a key of the tree's own.
  auto item = [this](const char* name, const char* caption, QKeySequence key, std::function<bool()> enabled,
                     std::function<void()> run) {
    TCommand c = MakeCommand(name, caption, "", std::move(run), std::move(enabled));
    c.key = key;
    c.context = Qt::WidgetShortcut;
    c.in = PrcVT;
    return c;
  };
  const QKeySequence none;
  std::vector<TCommand> tree{
      item("mnSelectNode", "Выделить\tSpace", none, focused, [this] { SelectNode(); }),
      item("mnFindNext", "Следующее выделение\tAlt+Down", none, {}, [this] { FindSelectedNode(false); }),
      item("mnFindPrevious", "Предыдущее выделение\tAlt+Up", none, {}, [this] { FindSelectedNode(true); }),
      item("mnNewEdit", "Открыть в новом окне\tEnter", none, focused,
           [this] {
             if (TPrcInfo* info = FocusedPrcInfo()) emit OpenRequested(info);
           }),
      item("mnObjRunCode", "Построить код вызова", QKeySequence(Qt::CTRL | Qt::Key_Return), focused,
           [this] { mnObjRunCodeClick(); }),
      item("mnExpand", "Развернуть полностью", QKeySequence(Qt::Key_F4), focused, [this] { mnExpandClick(); }),
      // The re-read needs the server; the call code tells by itself what it lacks.
      item(
          "mnReloadInfo", "Перечитать из БД", QKeySequence(Qt::Key_F5),
          [this, focused] { return focused() && m_connection.IsOpen(); }, [this] { ReloadFocused(); }),
      item("mnFilter", "Фильтр", QKeySequence(Qt::Key_F7), {}, [this] { btnFilterClick(); }),
      item(
          "mnResetFilter", "Снять фильтр\tAlt+F7", none, [this] { return Catalogue.Filter.IsOn; },
          [this] { ResetFilter(); }),
      item(
          "mnCollapseAll", "Свернуть всё", none, [this] { return PrcModel->rowCount() > 0; },
          [this] { PrcVT->collapseAll(); }),
  };
  // The name box's items work where its text is typed.
  std::vector<TCommand> names{
      item(
          "mnAddBookmark", "Добавить закладку", none,
          [this] { return !cbPrcName->currentText().isEmpty() && !IsBookmark(); }, [this] { mnAddBookmarkClick(); }),
      item(
          "mnDeleteBookmark", "Удалить закладку", none, [this] { return IsBookmark(); },
          [this] { mnDeleteBookmarkClick(); }),
  };
  for (TCommand& c : names) {
    c.context = Qt::WidgetWithChildrenShortcut;
    c.in = cbPrcName;
  }
  m_commands->Add(std::move(tree));
  m_commands->Add(std::move(names));

  MenuPrcVT = new QMenu(this);
  MenuPrcVT->setObjectName(QStringLiteral("MenuPrcVT"));
  auto add = [this](QMenu* menu, std::initializer_list<const char*> items) {
    for (const char* name : items) {
      if (name) menu->addAction(m_commands->Action(QString::fromLatin1(name)));
      else
        menu->addSeparator();
    }
  };
  add(MenuPrcVT, {"mnSelectNode", "mnFindNext", "mnFindPrevious", nullptr, "mnNewEdit", "mnObjRunCode", "mnExpand",
                  "mnReloadInfo", nullptr, "mnFilter", "mnResetFilter", "mnCollapseAll", nullptr});
  MenuPrcName = new QMenu(this);
  MenuPrcName->setObjectName(QStringLiteral("MenuPrcName"));
  add(MenuPrcName, {"mnAddBookmark", "mnDeleteBookmark"});
  connect(MenuPrcVT, &QMenu::aboutToShow, m_commands, &TCommandTable::Update);
  connect(MenuPrcName, &QMenu::aboutToShow, m_commands, &TCommandTable::Update);
}

void TCataloguePanel::CreateControls() {
  QWidget* parent = this;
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
  // The right button reaches the box's edit, whose own menu would show instead.
  cbPrcName->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cbPrcName->lineEdit(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { MenuPrcName->popup(cbPrcName->lineEdit()->mapToGlobal(p)); });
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
  connect(btnFilter, &QToolButton::clicked, this, &TCataloguePanel::btnFilterClick);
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
  column->addWidget(PrcVT, 1);
  SetupPrcVT();

  MainStatusBar = new StatusPanels({30, 210, 150, 50}, parent);
  MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
  // Panel 0 is the connection lamp: green while the connection is open, red otherwise.
  MainStatusBar->setPanelPainter(0, [this](QPainter& p, const QRect& r) {
    p.fillRect(QRect(QPoint(6, 6), QPoint(r.width() - 6 - 1, r.height() - 1 - 1)),
               m_connection.IsOpen() ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00));
  });
  column->addWidget(MainStatusBar);
}

void TCataloguePanel::SetupPrcVT() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  PrcVT->setFont(font);
  PrcModel = new TPrcTreeModel(Catalogue.PrcList, this);
  PrcModel->setFont(font);
  PrcModel->FindSubPrcs = [this](TPrcInfo* info) { return FindSubPrcs(info); };
  // Expanded by a key, a click or a program, a row looks its callees up now; when that
  // fails it closes again and keeps its button for another try.
  connect(PrcVT, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (PrcModel->CalleesPending(index) && !PrcModel->FetchCallees(index) && index.isValid()) PrcVT->collapse(index);
  });
  PrcVT->setModel(PrcModel);
  PrcVT->setItemDelegate(new TPrcTreeDelegate(PrcVT));
  PrcVT->setUniformRowHeights(true);
  PrcVT->setSelectionMode(QAbstractItemView::SingleSelection);
  PrcVT->setSelectionBehavior(QAbstractItemView::SelectRows);
  PrcVT->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PrcVT->setAllColumnsShowFocus(true);

  QPalette pal = PrcVT->palette();
  pal.setColor(QPalette::Base, Qt::white);
  PrcVT->setPalette(pal);
  ShowFocus(PrcVT, false);

  QHeaderView* header = PrcVT->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  const int widths[] = {200, 65, 120, 120};
  for (int i = 0; i < TPrcTreeModel::ColumnCount; ++i) header->resizeSection(i, widths[i]);
  header->setSortIndicator(-1, Qt::AscendingOrder);
  PrcVT->setSortingEnabled(true);
  // The view has sorted by the time the click is reported.
  connect(header, &QHeaderView::sectionClicked, this,
          [this] { PrcVT->scrollTo(PrcVT->currentIndex(), QAbstractItemView::PositionAtCenter); });

  connect(PrcVT->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            emit FocusChanged(PrcModel->Entry(previous), PrcModel->Entry(current));
            m_commands->Update();
          });
  PrcVT->installEventFilter(new PrcVTEvents(PrcVT, [this](const QKeyEvent* key) { return TreeKey(key); }));
}

bool TCataloguePanel::TreeKey(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  switch (key->key()) {
  case Qt::Key_F:
    if (mods != Qt::ControlModifier) return false;
    cbPrcName->setFocus();
    return true;
  case Qt::Key_C:
    if (mods != Qt::ControlModifier) return false;
    if (const TPrcInfo* info = FocusedPrcInfo()) QGuiApplication::clipboard()->setText(info->Name);
    return true;
  case Qt::Key_F7:
    if (mods != Qt::AltModifier) return false;
    ResetFilter();
    return true;
  case Qt::Key_Up:
  case Qt::Key_Down:
    if (mods != Qt::AltModifier) return false;
    FindSelectedNode(key->key() == Qt::Key_Up);
    return true;
  case Qt::Key_Space:
    if (mods == Qt::NoModifier) SelectNode();
    else if (mods == Qt::ControlModifier || mods == Qt::ShiftModifier)
      SelectAll(mods == Qt::ControlModifier);
    else
      return false;
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (mods != Qt::NoModifier) return false;
    m_commands->Action(u"mnNewEdit")->trigger();
    return true;
  default: return false;
  }
}

TPrcInfo* TCataloguePanel::FocusedPrcInfo() const { return PrcModel->Entry(PrcVT->currentIndex()); }

void TCataloguePanel::FocusNode(const QModelIndex& index) {
  PrcVT->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TCataloguePanel::mnExpandClick() {
  const QModelIndex focused = PrcVT->currentIndex();
  if (!focused.isValid()) return;
  std::vector<TPrcInfo*> visited;
  bool stop = false;
  ExpandNode(PrcVT, PrcModel, focused.siblingAtColumn(0), visited, stop);
  if (stop)
    platform::ui().message(this, platform::applicationTitle(), QStringLiteral("Показаны первые 100 узлов дерева."),
                           QMessageBox::NoIcon);
}

void TCataloguePanel::SetFrozen(bool frozen) {
  m_frozen = frozen;
  FilterBar->setEnabled(!frozen);
  PrcVT->setEnabled(!frozen);
}

void TCataloguePanel::ShowStatusBarInfo() {
  const qsizetype shown =
      std::count_if(Catalogue.PrcList.begin(), Catalogue.PrcList.end(), [](const auto& e) { return !e->Hidden; });
  MainStatusBar->setPanelText(1, QStringLiteral("Всего объектов: %1").arg(Catalogue.PrcList.size()));
  QString text = QStringLiteral("Показано: %1").arg(shown);
  if (Catalogue.Filter.IsOn) text += QStringLiteral(" (Фильтр)");
  MainStatusBar->setPanelText(2, text);
  // Whatever changed what the tree shows changes what its menu offers.
  m_commands->Update();
}

void TCataloguePanel::SetSelCount(int value) {
  FSelCount = value;
  MainStatusBar->setPanelText(3, value == 0 ? QString() : QStringLiteral("Выделено: %1").arg(value));
}

void TCataloguePanel::FillOwners() {
  cbOwner->addItem(QStringLiteral("<Все>"));
  cbOwner->setCurrentIndex(0);
  cbOwner->addItems(Catalogue.Owners);
  SetComboWidth(cbOwner);
}

void TCataloguePanel::LoadObjList() {
  if (!m_connection.CheckConnect(this)) return;
  ClearContent();
  std::optional<platform::CursorGuard> wait(std::in_place, platform::CursorGuard::Sql);
  const TCatalogueLoad::TOutcome outcome = m_load.LoadServer();
  if (outcome.Kind == TCatalogueLoad::TOutcome::Done) return;
  ClearContent();
  wait.reset();
  if (outcome.Kind == TCatalogueLoad::TOutcome::Stopped)
    platform::ui().message(this, QStringLiteral("Загрузка"), QStringLiteral("Загрузка прервана пользователем."),
                           QMessageBox::Information);
  else
    platform::showError(this, QStringLiteral("Ошибка при загрузке объектов базы данных:"), outcome.Error);
}

void TCataloguePanel::ShowLoaded(bool empty) {
  PrcModel->Reset(!m_connection.DB.dialect().dependenciesQuery().isEmpty());
  if (!empty) FocusNode(PrcModel->index(0, 0));
  // The name-completion popup sizes its procedure and table lists here.
  ShowStatusBarInfo();
  // The tables window shows itself here when it holds tables and the tree holds none.
  if (!empty) cbPrcName->setFocus();
  m_listSource = TListSource::Server;
  emit ListSourceChanged();
}

void TCataloguePanel::ClearContent() {
  m_revealed = nullptr;
  PrcModel->Clear();
  emit Cleared();
  SetSelCount(0);
  PrcVT->header()->setSortIndicator(-1, Qt::AscendingOrder);
  Catalogue.Clear();
  edFile->hide();
  cbOwner->clear();
  // The filter goes off, keeping its texts; the emptied tree has nothing to hide.
  Catalogue.Filter.IsOn = false;
  ShowFilterButton();
  if (m_listSource != TListSource::None) {
    m_listSource = TListSource::None;
    emit ListSourceChanged();
  }
  // The tables window has emptied its tree, list and owner box and closed on Cleared; the
  // name-completion popup empties both of its lists here.
  ShowStatusBarInfo();
}

void TCataloguePanel::RefreshList() {
  const TPrcInfo* focused = FocusedPrcInfo();
  const QString key = focused ? focused->GetKey() : QString();
  LoadObjList();
  if (key.isEmpty() || Catalogue.PrcList.empty()) return;
  // Hidden rows count too: the entry is found even where a filter hides it.
  for (int row = 0; row < PrcModel->rowCount(); ++row) {
    const QModelIndex index = PrcModel->index(row, 0);
    if (PrcModel->Entry(index)->GetKey() != key) continue;
    FocusNode(index);
    PrcVT->scrollTo(index, QAbstractItemView::PositionAtCenter);
    PrcVT->setFocus();
    return;
  }
}

bool TCataloguePanel::ServerCall(const std::function<void()>& call, const std::function<void(const QString&)>& report) {
  if (m_frozen || !m_connection.CheckConnect(this)) return false;
  TCatalogueLoad::TOutcome outcome;
  {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    outcome = m_load.Call(call);
  }
  if (outcome.Kind == TCatalogueLoad::TOutcome::Failed) report(outcome.Error);
  return outcome.Kind == TCatalogueLoad::TOutcome::Done;
}

bool TCataloguePanel::FindSubPrcs(TPrcInfo* info) {
  return ServerCall([&] { Catalogue.FindSubPrcs(m_connection.DB, *info); },
                    [this](const QString& error) { platform::showException(this, error); });
}

void TCataloguePanel::ReloadFocused() {
  TPrcInfo* info = FocusedPrcInfo();
  // While a load or another re-read waits for the server (the docked editor's F5 still
  // reaches here), the connection is busy.
  if (!info || m_frozen || !m_connection.CheckConnect(this)) return;
  TCatalogueLoad::TOutcome outcome;
  {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    outcome = m_load.Reread(*info);
  }
  if (outcome.Kind != TCatalogueLoad::TOutcome::Done) {
    platform::showError(this, QStringLiteral("Ошибка при обновлении объекта:"), outcome.Error);
    return;
  }
  PrcModel->PrcInfoChanged(info);
  emit EntryChanged(info);
}

void TCataloguePanel::mnObjRunCodeClick() {
  if (const TPrcInfo* info = FocusedPrcInfo())
    ShowObjRunCode(catalogue::RunCodeName(m_connection.DB.dialect(), info->Owner, info->Name));
}

void TCataloguePanel::ShowObjRunCode(const QString& objName) {
  const QString failed = QStringLiteral("Ошибка при построении кода вызова ") + objName + QLatin1Char(':');
  // Without a connection there is nobody to ask for the parameters; the user is told so.
  // A connection that broke is reported by the connection test itself.
  if (!m_connection.IsOpen()) {
    platform::showError(this, failed, QStringLiteral("Соединение с базой данных отсутствует."));
    return;
  }
  QString code;
  if (ServerCall([&] { code = catalogue::ReadRunCode(m_connection.DB, objName, Catalogue.Blocking); },
                 [&](const QString& error) { platform::showError(this, failed, error); }))
    emit RunCodeBuilt(code);
}

void TCataloguePanel::SaveList() {
  const QString fileName = platform::ui().saveFileName(this, QString(), QString(), dblFilter(), QStringLiteral("dbl"));
  if (fileName.isEmpty()) return;
  try {
    SavePrcList(fileName);
  } catch (const std::exception& e) {
    platform::showException(this, QString::fromUtf8(e.what()));
  }
}

void TCataloguePanel::OpenList() {
  const QString fileName = platform::ui().openFileName(this, QString(), QString(), dblFilter());
  if (!fileName.isEmpty()) LoadFromFile(fileName);
}

void TCataloguePanel::SavePrcList(const QString& FileName) {
  platform::CursorGuard wait;
  struct Restore {
    TCataloguePanel* panel;
    ~Restore() { panel->ShowStatusBarInfo(); }
  } restore{this};
  // What the tree shows, in its order: rows hidden by the filter and callees stay out.
  std::vector<const TPrcInfo*> shown;
  for (int row = 0; row < PrcModel->rowCount(); ++row) shown.push_back(PrcModel->Entry(PrcModel->index(row, 0)));
  m_load.SaveFile(FileName, shown);
}

bool TCataloguePanel::LoadFromFile(const QString& FileName) {
  // Emptying the catalogue may ask about the preview's typed text: not under the hourglass.
  ClearContent();
  std::optional<platform::CursorGuard> wait(std::in_place);
  edFile->setText(QFileInfo(FileName).absoluteFilePath());
  edFile->show();
  const TCatalogueLoad::TOutcome outcome = m_load.LoadFile(FileName);
  if (outcome.Kind != TCatalogueLoad::TOutcome::Done) {
    ClearContent();
    wait.reset();
    platform::showError(this, QStringLiteral("Ошибка при загрузке файла:"), outcome.Error);
    return false;
  }
  // A file knows nothing of what its objects call: no expand buttons.
  PrcModel->Reset(false);
  if (!Catalogue.PrcList.empty()) FocusNode(PrcModel->index(0, 0));
  ShowStatusBarInfo();
  cbPrcName->setFocus();
  m_listSource = TListSource::File;
  emit ListSourceChanged();
  return true;
}

QString TCataloguePanel::ListFile() const { return m_listSource == TListSource::File ? edFile->text() : QString(); }
