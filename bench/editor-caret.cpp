// editor-caret: moving the caret one line in a query window holding a 400,000-line file,
// status bar included, against the same move in a 100-line file: the status bar must not
// walk the whole text on each move.
#include "editbench.h"

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  platform::installFontSubstitutions();
  const QString big = editbench::writeSqlFile(testenv::tempPath("big.sql"), 400000);
  const QString small = editbench::writeSqlFile(testenv::tempPath("small.sql"), 100);
  std::vector<double> ours, limit;
  for (int run = 0; run < 5; ++run) {
    ours.push_back(editbench::secondsPerCaretMove(big));
    limit.push_back(editbench::secondsPerCaretMove(small));
  }
  catbench::report("editor-caret", "time", catbench::median(ours) * 1e6, catbench::median(limit) * 1e6, "us");
  return 0;
}
