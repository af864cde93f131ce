// editor-comment: Ctrl+/ on 100,000 selected lines of a query window, against QScintilla
// replacing the same range with the same new text in one call, both until the view is painted.
// The limit is the query windows' editor (its SQL highlighter included) showing the same
// place afterwards: the selection over the new lines, the caret after them, as the command
// leaves it. A change at the top restyles every line down to the view, in both; what the
// figure shows is what the command adds to the replacement. The first figure, against a bare
// editor without a highlighter whose caret falls back to the top, shows what that view costs.
#include <Qsci/qsciscintilla.h>
#include <QKeyEvent>

#include "connection/connectionservice.h"
#include "editbench.h"
#include "editor/editform.h"
#include "editor/edittext.h"
#include "editor/synedit.h"

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  platform::installFontSubstitutions();
  constexpr int kLines = 100000;
  const QByteArray text = editbench::sqlText(kLines);
  const QByteArray commented = CommentLines(text, true);

  TConnectionService connection;
  TEditForm w(connection, nullptr);
  w.resize(1000, 700);
  w.show();
  QsciScintilla bare;
  bare.setUtf8(true);
  bare.resize(1000, 700);
  bare.show();
  TSynEdit same;
  same.resize(1000, 700);
  same.show();
  std::vector<double> ours, limit, plain;
  for (int run = 0; run < 7; ++run) {
    w.SynEdit->SetUtf8Text(text);
    w.SynEdit->setSelection(0, 0, kLines, 0);
    w.SynEdit->setFocus();
    editbench::paintNow(&w);
    ours.push_back(catbench::seconds([&] {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Slash, Qt::ControlModifier);
      QApplication::sendEvent(w.SynEdit, &key);
      editbench::paintNow(w.SynEdit->viewport());
    }));
    if (w.SynEdit->Utf8Text() != commented) catbench::fail("editor-comment", "the text is not commented");

    auto replaceOnce = [&](QsciScintilla& e, bool sameView) {
      e.SendScintilla(QsciScintilla::SCI_SETTEXT, 0UL, text.constData());
      e.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
      e.setSelection(0, 0, kLines, 0);
      editbench::paintNow(&e);
      return catbench::seconds([&] {
        e.SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, 0UL, long(text.size()));
        e.SendScintilla(QsciScintilla::SCI_REPLACETARGET, commented.size(), commented.constData());
        if (sameView) e.SendScintilla(QsciScintilla::SCI_SETSEL, 0UL, long(commented.size()));
        editbench::paintNow(e.viewport());
      });
    };
    plain.push_back(replaceOnce(bare, false));
    limit.push_back(replaceOnce(same, true));
  }
  catbench::reportPairs("editor-comment", "time (limit without a highlighter)", ours, plain, "ms", 1000);
  catbench::reportPairs("editor-comment", "time", ours, limit, "ms", 1000);
  return 0;
}
