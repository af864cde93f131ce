// The main window's side of the window list, the "Окна" menu, tiling and the help window.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include "app/editlistform.h"
#include "app/helpform.h"
#include "app/mainform.h"
#include "app/windowswitch.h"
#include "app/windowtiling.h"
#include "editor/editform.h"
#include "platform/ui.h"

void TMainForm::CreateWindowList() {
  WindowSwitch = new TWindowSwitch(
      [this] {
        QList<TEditForm*> windows;
        for (TEditForm* f : EditForms())
          if (f != EditForm && !f->isHidden()) windows << f;
        return windows;
      },
      this);
  EditListForm = new TEditListForm([this] { return ListedForms(); }, this);
  WindowSwitch->EditListForm = EditListForm;
  qApp->installEventFilter(WindowSwitch);
  HelpForm = new THelpForm(this);

  connect(MenuWndButton, &QMenu::aboutToShow, this, &TMainForm::MenuWndButtonPopup);
  connect(mnCloseForms, &QAction::triggered, this, &TMainForm::mnCloseFormsClick);
  connect(actShowAllWnd, &QAction::triggered, this, &TMainForm::actShowAllWndExecute);
  connect(actHelp, &QAction::triggered, this, &TMainForm::actHelpExecute);
  // The help page names the apostrophe for the key left of 1; both keys tile.
  actShowAllWnd->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_QuoteLeft), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Apostrophe)});
}

QList<TEditForm*> TMainForm::ListedForms() const { return WindowSwitch->Forms(); }

void TMainForm::MenuWndButtonPopup() {
  const QList<QAction*> items = MenuWndButton->actions();
  for (qsizetype i = 3; i < items.size(); ++i) {
    MenuWndButton->removeAction(items[i]);
    delete items[i];
  }
  const QList<TEditForm*> forms = ListedForms();
  for (TEditForm* form : forms) {
    QAction* item = MenuWndButton->addAction(form->GetFileDescr());
    item->setObjectName(QStringLiteral("mnShowForm"));
    const QPointer<TEditForm> target(form);
    connect(item, &QAction::triggered, this, [this, target] {
      if (target) mnShowFormClick(target);
    });
  }
  mnCloseForms->setEnabled(!forms.isEmpty());
}

void TMainForm::mnShowFormClick(TEditForm* form) { ShowForm(form); }

void TMainForm::mnCloseFormsClick() {
  QList<QPointer<TEditForm>> forms;
  for (TEditForm* f : ListedForms()) forms.prepend(f);
  for (const QPointer<TEditForm>& f : forms)
    if (f) f->close();
}

void TMainForm::actShowAllWndExecute() {
  QList<QWidget*> windows;
  for (TEditForm* f : ListedForms()) windows << f;
  TileWindows(windows);
}

void TMainForm::actHelpExecute() {
  if (QScreen* screen = ActiveScreen(); screen && CanPlaceWindows())
    HelpForm->move(screen->geometry().center() - HelpForm->rect().center());
  platform::ui().exec(HelpForm);
}
