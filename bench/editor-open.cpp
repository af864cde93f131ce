// editor-open: opening a 400,000-line (about 20 MB) SQL file in a query window until the
// window shows it, against QScintilla alone holding the same text (setText on a bare editor).
#include <Qsci/qsciscintilla.h>

#include "connection/connectionservice.h"
#include "editbench.h"
#include "editor/editform.h"

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  platform::installFontSubstitutions();
  const QString path = editbench::writeSqlFile(testenv::tempPath("big.sql"), 400000);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  const QString text = QString::fromUtf8(f.readAll());

  TConnectionService connection;
  std::vector<double> ours, bare;
  for (int run = 0; run < 7; ++run) {
    {
      TEditForm w(connection, nullptr);
      w.resize(1000, 700);
      w.show();
      editbench::paintNow(&w);
      ours.push_back(catbench::seconds([&] {
        if (!w.OpenFile(path)) std::exit(1);
        editbench::paintNow(&w);
      }));
    }
    {
      QsciScintilla e;
      e.resize(1000, 700);
      e.show();
      editbench::paintNow(&e);
      bare.push_back(catbench::seconds([&] {
        e.setText(text);
        editbench::paintNow(&e);
      }));
    }
  }
  catbench::report("editor-open", "time", catbench::median(ours) * 1000, catbench::median(bare) * 1000, "ms");
  return 0;
}
