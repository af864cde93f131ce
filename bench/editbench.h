#pragma once
// What the editor benchmarks share: the generated SQL file and a query window set up the
// way the program's windows are.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "catbench.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/fonts.h"

namespace editbench {

// lines lines of some 50 characters: 400,000 of them make about 20 MB.
inline QByteArray sqlText(int lines) {
  QByteArray text;
  text.reserve(qsizetype(lines) * 56);
  for (int i = 0; i < lines; ++i)
    text += QByteArray("select c") + QByteArray::number(i % 97) + ", name from dbo.t" + QByteArray::number(i % 13) +
            " where id = " + QByteArray::number(i) + "; -- x\n";
  return text;
}

inline QString writeSqlFile(const QString& path, int lines) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(sqlText(lines)) < 0) {
    std::fprintf(stderr, "editor bench: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  return path;
}

// The window's first paint: what the user sees once the text is in.
inline void paintNow(QWidget* w) {
  w->repaint();
  QApplication::processEvents();
}

// Seconds per caret move (up and down in turn, 2000 of them) in a query window holding the
// file, each move painted (the status bar follows the paint); searchText, when given, sits
// in the window's search box meanwhile.
inline double secondsPerCaretMove(const QString& path, const QString& searchText = {}) {
  constexpr int kMoves = 2000;
  TConnectionService connection; // the window needs one, closed here
  TEditForm w(connection, nullptr);
  w.resize(1000, 700);
  w.show();
  w.OpenFile(path);
  if (!searchText.isEmpty()) w.SetSearchText(searchText);
  w.SynEdit->setFocus();
  w.SynEdit->setCursorPosition(w.SynEdit->lines() / 2, 3);
  paintNow(&w);
  return catbench::seconds([&] {
           for (int i = 0; i < kMoves; ++i) {
             QKeyEvent key(QEvent::KeyPress, i % 2 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
             QApplication::sendEvent(w.SynEdit, &key);
             paintNow(w.SynEdit->viewport());
           }
         }) /
         kMoves;
}

} // namespace editbench
