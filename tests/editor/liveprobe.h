#pragma once
// Opens a query's rows in the live query window the way the user does (the text in a query
// window's editor, Ctrl+Alt+E there) and plays the window while it is shown.
#include <QtTest>

#include <functional>

#include "editor/editform.h"
#include "editor/livequeryform.h"
#include "editor/synedit.h"
#include "scriptedui.h"

namespace liveprobe {

// False when no live window came up (the box shown instead is ui.lastText()).
inline bool play(TEditForm* w, ScriptedUi& ui, const QString& sql, const std::function<void(TLiveQueryForm*)>& play) {
  w->SynEdit->setText(sql);
  QApplication::setActiveWindow(w);
  w->SynEdit->setFocus();
  bool shown = false;
  ui.onDialog = [&](QDialog* d) {
    auto* f = qobject_cast<TLiveQueryForm*>(d);
    if (!f) return int(QDialog::Rejected);
    shown = true;
    f->show();
    QApplication::setActiveWindow(f);
    if (QTest::qWaitForWindowExposed(f)) play(f);
    if (f->isVisible()) f->reject();
    return f->result();
  };
  QTest::keyClick(w->SynEdit, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
  QCoreApplication::processEvents();
  ui.onDialog = nullptr;
  return shown;
}

} // namespace liveprobe
