// editor-comment: Ctrl+/ on 100,000 selected lines of a query window, against QScintilla
// replacing the same range with the same new text in one call.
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
  std::vector<double> ours, limit;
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

    bare.SendScintilla(QsciScintilla::SCI_SETTEXT, 0UL, text.constData());
    bare.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    editbench::paintNow(&bare);
    limit.push_back(catbench::seconds([&] {
      bare.SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, 0UL, long(text.size()));
      bare.SendScintilla(QsciScintilla::SCI_REPLACETARGET, commented.size(), commented.constData());
      editbench::paintNow(bare.viewport());
    }));
  }
  catbench::reportPairs("editor-comment", "time", ours, limit, "ms", 1000);
  return 0;
}
