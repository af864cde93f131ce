// editor-caret: moving the caret one line in a query window holding a 400,000-line file,
// status bar included, against the same move in a 100-line file: the status bar must not
// walk the whole text on each move.
#include <QKeyEvent>

#include "connection/connectionservice.h"
#include "editbench.h"
#include "editor/editform.h"
#include "editor/synedit.h"

namespace {

constexpr int kMoves = 2000;

// Seconds per caret move, each move painted (the status bar follows the paint).
double perMove(const QString& path) {
  TConnectionService connection; // the window needs one, closed here
  TEditForm w(connection, nullptr);
  w.resize(1000, 700);
  w.show();
  w.OpenFile(path);
  w.SynEdit->setFocus();
  w.SynEdit->setCursorPosition(w.SynEdit->lines() / 2, 3);
  editbench::paintNow(&w);
  return catbench::seconds([&] {
           for (int i = 0; i < kMoves; ++i) {
             QKeyEvent key(QEvent::KeyPress, i % 2 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
             QApplication::sendEvent(w.SynEdit, &key);
             editbench::paintNow(w.SynEdit->viewport());
           }
         }) /
         kMoves;
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  platform::installFontSubstitutions();
  const QString big = editbench::writeSqlFile(testenv::tempPath("big.sql"), 400000);
  const QString small = editbench::writeSqlFile(testenv::tempPath("small.sql"), 100);
  std::vector<double> ours, limit;
  for (int run = 0; run < 5; ++run) {
    ours.push_back(perMove(big));
    limit.push_back(perMove(small));
  }
  catbench::report("editor-caret", "time", catbench::median(ours) * 1e6, catbench::median(limit) * 1e6, "us");
  return 0;
}
