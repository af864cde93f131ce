// The main window's side of the window list, the "Окна" menu, tiling and the help window.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include "app/editlistform.h"
#include "app/helpform.h"
#include "app/helppage.h"
#include "app/mainform.h"
#include "app/windowswitch.h"
#include "app/windowtiling.h"
#include "editor/editform.h"
#include "platform/ui.h"

// The switcher lists every edit form except the main EditForm and hidden ones. Installed on qApp,
// its filter sees the events of every object.
void TMainForm::CreateWindowList() {
  m_windowSwitch = new TWindowSwitch(
      [this] {
        QList<TEditForm*> windows;
        for (TEditForm* f : EditForms())
          if (f != EditForm && !f->isHidden()) windows << f;
        return windows;
      },
      this);
  EditListForm = new TEditListForm([this] { return ListedForms(); }, this);
  m_windowSwitch->EditListForm = EditListForm;
  qApp->installEventFilter(m_windowSwitch);
  HelpForm = new THelpForm(this);

  connect(m_windowMenu, &QMenu::aboutToShow, this, &TMainForm::MenuWndButtonPopup);
}

// Most recently activated first (see TWindowSwitch::Forms).
QList<TEditForm*> TMainForm::ListedForms() const { return m_windowSwitch->Forms(); }

// The first three actions are the menu's fixed items. Every later item is dropped and made anew on
// each opening, one per listed form in activation order.
void TMainForm::MenuWndButtonPopup() {
  const QList<QAction*> items = m_windowMenu->actions();
  for (qsizetype i = 3; i < items.size(); ++i) {
    m_windowMenu->removeAction(items[i]);
    delete items[i];
  }
  const QList<TEditForm*> forms = ListedForms();
  for (TEditForm* form : forms) {
    QAction* item = m_windowMenu->addAction(form->GetFileDescr());
    item->setObjectName(QStringLiteral("mnShowForm"));
    const QPointer<TEditForm> target(form);
    // A form deleted while the menu was open is skipped.
    connect(item, &QAction::triggered, this, [this, target] {
      if (target) ShowForm(target);
    });
  }
  m_commands->Update();
}

void TMainForm::mnCloseFormsClick() {
  QList<QPointer<TEditForm>> forms;
  // prepend reverses the list, so the least recently activated form closes first. The QPointer
  // skips a form already gone by the time its turn comes.
  for (TEditForm* f : ListedForms()) forms.prepend(f);
  for (const QPointer<TEditForm>& f : forms)
    if (f) f->close();
}

void TMainForm::actShowAllWndExecute() {
  QList<QWidget*> windows;
  // In activation order, so the most recent window takes the first cell and ends up on top and
  // active.
  for (TEditForm* f : ListedForms()) windows << f;
  TileWindows(windows);
}

void TMainForm::actHelpExecute() {
  // Centred on the active monitor only where the window system lets a program place windows.
  if (QScreen* screen = ActiveScreen(); screen && CanPlaceWindows())
    HelpForm->move(screen->geometry().center() - HelpForm->rect().center());
  HelpForm->ShowPage(PageWithKeys(THelpForm::PageText(), EditShared.Keys));
  platform::ui().exec(HelpForm);
}
