/*
 * Keeps the activation order of the query windows, learnt from WindowActivate events seen by an
 * application-wide filter, and turns Ctrl key presses and releases into the switcher's actions.
 * Forms merges that order with the callback's current list at each call, so a closed or hidden
 * window drops out of it at once.
 */
#include "app/windowswitch.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/editlistform.h"
#include "editor/editform.h"

TWindowSwitch::TWindowSwitch(std::function<QList<TEditForm*>()> Windows, QObject* parent)
    : QObject(parent), m_windows(std::move(Windows)) {}

// For example, an order of [B, A] and a callback giving [A, C, B] yields [B, A, C].
QList<TEditForm*> TWindowSwitch::Forms() const {
  const QList<TEditForm*> windows = m_windows();
  QList<TEditForm*> forms;
  for (const QPointer<TEditForm>& f : m_order)
    if (f && windows.contains(f.data())) forms << f.data();
  for (TEditForm* f : windows)
    if (!forms.contains(f)) forms << f;
  return forms;
}

bool TWindowSwitch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::WindowActivate:
    // Every widget of the window hears of the activation; the window itself counts.
    if (auto* form = qobject_cast<TEditForm*>(watched); form && form->isWindow()) {
      // Drops deleted windows and this one's old place, so each window appears once, at the front.
      m_order.removeIf([form](const QPointer<TEditForm>& f) { return !f || f == form; });
      m_order.prepend(form);
    }
    break;
  case QEvent::KeyPress:
    // True swallows the key; false lets it reach the focused control.
    if (EditListForm && !QApplication::activeModalWidget()) return KeyDown(static_cast<QKeyEvent*>(event));
    break;
  case QEvent::KeyRelease:
    if (EditListForm && !QApplication::activeModalWidget()) return KeyUp(static_cast<QKeyEvent*>(event));
    break;
  default: break;
  }
  return false;
}

bool TWindowSwitch::KeyDown(const QKeyEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  TEditListForm* list = EditListForm;
  // Ctrl+Shift+Tab arrives as Key_Backtab and walks the list the same way.
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    if (list->isHidden()) {
      // Nothing to list: the key goes on unchanged.
      if (!list->FillEditList()) return false;
      list->FitToNodes();
      list->EditListVT->setFocus();
      list->show();
      list->raise();
      list->activateWindow();
    }
    list->SelectNext();
    return true;
  }
  if (event->key() == Qt::Key_Shift) {
    if (!list->PreviewsShown()) list->ShowPreviews();
    return true;
  }
  return false;
}

bool TWindowSwitch::KeyUp(const QKeyEvent* event) {
  // A held key repeats as release and press pairs on some systems; only the real release
  // ends the switch.
  if (event->key() != Qt::Key_Control || event->isAutoRepeat()) return false;
  TEditListForm* list = EditListForm;
  bool acted = false;
  // True only when something was shown, so a plain press and release of Ctrl goes on to the
  // focused control.
  if (list->isVisible()) {
    list->close();
    acted = true;
  }
  if (list->PreviewsShown()) {
    list->HidePreviews();
    acted = true;
  }
  return acted;
}
