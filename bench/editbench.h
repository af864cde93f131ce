#pragma once
// What the editor benchmarks share: the generated SQL file and a query window set up the
// way the program's windows are.
#include <QApplication>
#include <QFile>
#include <QString>
#include <QWidget>

#include "catbench.h"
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

} // namespace editbench
