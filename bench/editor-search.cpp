// editor-search: the search box's count over a 400,000-line (about 20 MB) script, from a
// change of the box's text until the status bar shows "Найдено: %d", against one PCRE2 JIT
// caseless scan for the same literal over the same UTF-8 text; and a caret move with a text
// in the box, against the same move in a 100-line script.
#include <QComboBox>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "common/statuspanels.h"
#include "connection/connectionservice.h"
#include "editbench.h"
#include "editor/editform.h"
#include "editor/synedit.h"

namespace {

// The bare scan: every non-overlapping match counted.
std::size_t pcreCount(const QByteArray& pattern, const QByteArray& text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), pattern.size(),
                                   PCRE2_LITERAL | PCRE2_CASELESS | PCRE2_UTF, &error, &offset, nullptr);
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.constData());
  std::size_t n = 0;
  PCRE2_SIZE at = 0;
  // The text is known to be valid UTF-8: the scan checks nothing.
  while (pcre2_match(code, subject, text.size(), at, PCRE2_NO_UTF_CHECK, data, nullptr) >= 0) {
    ++n;
    at = pcre2_get_ovector_pointer(data)[1];
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return n;
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  platform::installFontSubstitutions();
  const QString big = editbench::writeSqlFile(testenv::tempPath("big.sql"), 400000);
  const QString small = editbench::writeSqlFile(testenv::tempPath("small.sql"), 100);
  const QByteArray text = editbench::sqlText(400000);

  {
    TConnectionService connection;
    TEditForm w(connection, nullptr);
    w.resize(1000, 700);
    w.show();
    auto* box = w.findChild<QComboBox*>(QStringLiteral("cbFind"));
    w.OpenFile(big);
    editbench::paintNow(&w);
    // Two spellings of one literal, so that every change is a new count.
    const QString patterns[] = {QStringLiteral("WHERE id = 1"), QStringLiteral("where ID = 1")};
    std::vector<double> ours, limit;
    std::size_t expected = 0;
    for (int run = 0; run < 9; ++run) {
      const QString pattern = patterns[run % 2];
      limit.push_back(catbench::seconds([&] { expected = pcreCount(pattern.toUtf8(), text); }));
      ours.push_back(catbench::seconds([&] {
        box->setEditText(pattern);
        w.StatusBar->repaint();
      }));
      if (w.StatusBar->panelText(2) != QStringLiteral("Найдено: %1").arg(expected))
        catbench::fail("editor-search", "the count differs from the bare scan");
    }
    catbench::reportPairs("editor-search", "count", ours, limit, "ms", 1000);
  }

  std::vector<double> ours, limit;
  for (int run = 0; run < 5; ++run) {
    ours.push_back(editbench::secondsPerCaretMove(big, QStringLiteral("name")));
    limit.push_back(editbench::secondsPerCaretMove(small, QStringLiteral("name")));
  }
  catbench::report("editor-search", "caret", catbench::median(ours) * 1e6, catbench::median(limit) * 1e6, "us");
  return 0;
}
