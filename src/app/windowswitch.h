#pragma once
// The application-wide key hook of the window list, and the order in which the query
// windows were last activated (the window system keeps no such list for a program).
//
// One event filter on the application: Ctrl+Tab shows the switcher and walks it, Ctrl+Shift
// shows the previews, releasing Ctrl switches to the chosen window. Nothing of it happens
// while a modal dialog is open, and Ctrl+Tab with no window to switch to reaches the focused
// control unchanged.
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class TEditForm;
class TEditListForm;

class TWindowSwitch : public QObject {
  Q_OBJECT
public:
  // Windows gives the query windows that may be listed, in any order.
  explicit TWindowSwitch(std::function<QList<TEditForm*>()> Windows, QObject* parent = nullptr);

  // The switcher the keys drive; set once it exists.
  TEditListForm* EditListForm = nullptr;

  // The listed windows, most recently activated first; windows never activated follow in
  // the order Windows gives them.
  QList<TEditForm*> Forms() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool KeyDown(const QKeyEvent* event);
  bool KeyUp(const QKeyEvent* event);

  std::function<QList<TEditForm*>()> m_windows;
  QList<QPointer<TEditForm>> m_order;
};
