// The main window's commands, its tool bar and its window menu, and the frozen state that
// holds the commands back.
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/icons.h"
#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"

namespace {

// What a load freezes: the tool bar's commands and their keys. Esc is the load's own stop,
// and the history and the window list serve while a load runs.
constexpr const char* kFrozen[] = {"actConnect", "actNew",  "actRefresh", "actOpen",       "actSave",
                                   "actCompare", "actExit", "actHelp",    "actShowAllWnd", "actShowTables"};

} // namespace

void TMainForm::CreateCommands() {
  m_commands = new TCommandTable(this, QStringLiteral("main"));
  // Their keys work in every window of the program, the query windows included.
  auto command = [](const char* name, const char* caption, const char* hint, int image, QKeySequence key,
                    std::function<void()> run, std::function<bool()> enabled = {}) {
    TCommand c = MakeCommand(name, caption, hint, std::move(run), std::move(enabled));
    if (image >= 0) c.icon = MainImage(image);
    c.key = key;
    c.context = Qt::ApplicationShortcut;
    return c;
  };
  std::vector<TCommand> commands{
      command("actConnect", "Подключение", "Подключение к базе данных", 0, QKeySequence(Qt::CTRL | Qt::Key_D),
              [this] { actConnectExecute(); }),
      command("actNew", "Новый", "Новое окно запроса", 6, QKeySequence(Qt::CTRL | Qt::Key_N),
              [this] { actNewExecute(); }),
      command(
          "actRefresh", "Обновить", "Обновить список объектов", 1, {}, [this] { CataloguePanel->RefreshList(); },
          [this] { return Connection.IsOpen(); }),
      command("actOpen", "Открыть", "Открыть сохранённый список объектов", 2, {},
              [this] { CataloguePanel->OpenList(); }),
      command("actSave", "Сохранить", "Сохранить список объектов", 3, {}, [this] { CataloguePanel->SaveList(); }),
      // Two lists to compare need one shown.
      command(
          "actCompare", "Сравнить", "Сравнить два списка", 4, {}, [this] { actCompareExecute(); },
          [this] { return CataloguePanel && CataloguePanel->ListSource() != TCataloguePanel::TListSource::None; }),
      command("actExit", "Выход", "Выход", 5, {}, [this] { close(); }),
      command("actHelp", "Справка", "Справка", 8, QKeySequence(Qt::Key_F1), [this] { actHelpExecute(); }),
      // The help page names the apostrophe for the key left of 1: both spellings of that key tile.
      [&] {
        TCommand c = command("actShowAllWnd", "Показать все окна (Ctrl+Alt+`)", "Показать все окна", -1,
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_QuoteLeft), [this] { actShowAllWndExecute(); });
        c.moreKeys = {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Apostrophe)};
        return c;
      }(),
      command(
          "actShowTables", "Таблицы", "Таблицы и представления", 9, QKeySequence(Qt::CTRL | Qt::Key_F1),
          [this] { actShowTablesExecute(); }, [this] { return m_hasTables; }),
      command("actHistory", "История", "История запросов (Ctrl+H)", -1, QKeySequence(Qt::CTRL | Qt::Key_H),
              [this] { actHistoryExecute(); }),
  };
  commands.back().icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
  // Esc stops a load wherever the focus is in this window, and only while one freezes it.
  TCommand stop = command(
      "actStopLoading", "", "", -1, QKeySequence(Qt::Key_Escape), [this] { CatalogueLoad.RequestStop(); },
      [this] { return m_frozen; });
  stop.context = Qt::WindowShortcut;
  commands.push_back(std::move(stop));
  // An item of the window menu; there is something to close once a window is listed.
  TCommand closeForms = command(
      "mnCloseForms", "Закрыть все окна", "", -1, {}, [this] { mnCloseFormsClick(); },
      [this] { return m_windowSwitch && !ListedForms().isEmpty(); });
  closeForms.context = Qt::WindowShortcut;
  commands.push_back(std::move(closeForms));
  m_commands->Add(std::move(commands));
}

void TMainForm::CreateMenus() {
  m_windowMenu = new QMenu(this);
  m_windowMenu->setObjectName(QStringLiteral("MenuWndButton"));
  QAction* showAll = m_commands->Action(u"actShowAllWnd");
  m_windowMenu->addAction(showAll);
  // Its caption names the key already; the menu would add it a second time.
  showAll->setShortcutVisibleInContextMenu(false);
  m_windowMenu->addAction(m_commands->Action(u"mnCloseForms"));
  m_windowMenu->addSeparator();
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
  for (const char* name : {"actConnect", "actNew", "actShowTables", "actRefresh", "actOpen", "actSave", "actCompare",
                           "actHelp", "actHistory"})
    bar->addAction(m_commands->Action(QString::fromLatin1(name)));
  blank(true);
  auto* windows = new QToolButton(bar);
  windows->setObjectName(QStringLiteral("tbWindows"));
  windows->setText(QStringLiteral("Окна"));
  windows->setToolTip(QStringLiteral("Список окон"));
  windows->setIcon(MainImage(7));
  windows->setIconSize(QSize(32, 32));
  windows->setAutoRaise(true);
  windows->setMenu(m_windowMenu);
  windows->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(windows);
  blank(false);
  bar->addAction(m_commands->Action(u"actExit"));
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->defaultAction() || b == windows) b->setFixedSize(39, 38);
}

void TMainForm::FreezeForm(bool FlFreeze) {
  m_frozen = FlFreeze;
  // Blocked signals keep an action from running while its look stays as it is.
  for (const char* name : kFrozen) m_commands->Action(QString::fromLatin1(name))->blockSignals(FlFreeze);
  CataloguePanel->SetFrozen(FlFreeze);
  m_commands->Update();
  if (FlFreeze && !focusWidget()) setFocus();
}
