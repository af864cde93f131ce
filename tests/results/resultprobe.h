#pragma once
// What a query window's result panel shows, for the result tests: the controls in order,
// as one line each, and a way to run a text the way the user does.
#include <QAction>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QtTest>

#include "app/mainform.h"
#include "common/statuspanels.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/fonts.h"
#include "results/resultgrid.h"
#include "results/resultpanel.h"
#include "testenv.h"

namespace probe {

// The figures a statement of one row leaves in the memo, as Describe shows them.
inline const QString kOneRow = QStringLiteral("green: Строк: 1 (t)");

// "green: line|line", "red: text", "grid a,b: 1|x; 2|null" (cells as shown).
inline QString Describe(QWidget* control) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    const QColor c = memo->palette().color(QPalette::Text);
    const QString colour = c == QColor(0xFF, 0, 0) ? "red" : c == QColor(0, 0x80, 0) ? "green" : c.name();
    // A statement's time differs from run to run: "Строк: 2 (0,015 с)" reads "Строк: 2 (t)".
    static const QRegularExpression time(QStringLiteral("\\(\\d[\\d ]*,\\d{3} с\\)"));
    return colour + ": " + memo->toPlainText().replace(time, QStringLiteral("(t)")).split('\n').join('|');
  }
  auto* grid = qobject_cast<TResultGrid*>(control);
  if (!grid) return "?";
  QStringList rows;
  for (int r = 0; r < grid->Model()->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < grid->Model()->columnCount(); ++c) cells << grid->Model()->VTGetText(r, c);
    rows << cells.join('|');
  }
  QString text = "grid " + grid->RecList().ColList.join(',') + ":";
  if (!rows.isEmpty()) text += " " + rows.join("; ");
  return text;
}

inline QStringList Describe(TEditForm* w) {
  QStringList out;
  for (QWidget* control : std::as_const(w->Panel->CompList)) out << Describe(control);
  return out;
}

// Puts the text into the editor and presses Ctrl+E there.
inline void Start(TEditForm* w, const QString& sql) {
  w->SynEdit->setText(sql);
  // The user types in the window he is in: its keys reach it only while it is active.
  QApplication::setActiveWindow(w->window());
  w->SynEdit->setFocus();
  QTest::keyClick(w->SynEdit, Qt::Key_E, Qt::ControlModifier);
}

inline bool Run(TEditForm* w, const QString& sql, int timeoutMs = 30000) {
  Start(w, sql);
  QElapsedTimer t;
  t.start();
  while (w->IsRunning() && t.elapsed() < timeoutMs) QTest::qWait(5);
  return !w->IsRunning();
}

inline QString RunState(TEditForm* w) { return w->StatusBar->panelText(5); }

// A main window (the program's fonts in place) connected to a fresh test database, and a
// new query window of it shown at the given height; null when that failed.
inline TEditForm* OpenQueryWindow(TMainForm*& main, const QString& database, int height) {
  platform::installFontSubstitutions();
  const QString db = testenv::pgFreshDatabase(database);
  main = new TMainForm;
  if (!main->ConnectWith(testenv::pgConnectionString(db))) return nullptr;
  testenv::action(main, "actNew")->trigger();
  TEditForm* w = main->EditForms().last();
  w->resize(1000, height);
  w->show();
  return QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

} // namespace probe
