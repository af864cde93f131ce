// The query window's side of name completion: what has been typed, opening the popup at the
// caret, following the typing, and putting the chosen name in place of the typed one.
#include <QKeyEvent>

#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/edittext.h"
#include "editor/objlistform.h"
#include "editor/synedit.h"

namespace {

QByteArray rangeBytes(TSynEdit* ed, long from, long to) {
  const auto* text =
      reinterpret_cast<const char*>(ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, from, to - from));
  return QByteArray(text, to - from);
}

} // namespace

QPoint TEditForm::CaretScreenPoint() const {
  // The caret's column, on the line below it.
  const long pos = SynEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  const int x = int(SynEdit->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos));
  const int y = int(SynEdit->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) +
                int(SynEdit->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, SynEdit->CaretLine()));
  return SynEdit->viewport()->mapToGlobal(QPoint(x, y));
}

QString TEditForm::TypedName() const {
  TSynEdit* ed = SynEdit;
  const long start = ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  const long end = ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
  if (start != end) return QString::fromUtf8(rangeBytes(ed, start, end));
  const long lineStart = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, ed->CaretLine());
  return TrailingName(QString::fromUtf8(rangeBytes(ed, lineStart, end)));
}

TObjListForm* TEditForm::Completion() const { return m_shared ? m_shared->Completion() : nullptr; }

bool TEditForm::InObjSearch() const {
  const TObjListForm* popup = Completion();
  return popup && popup->isVisible() && popup->CallingForm == this;
}

void TEditForm::ShowObjects(int ObjType) {
  TObjListForm* popup = Completion();
  if (!popup || popup->RowCount(ObjType) == 0) return;
  popup->Popup(this, ObjType, CaretScreenPoint(),
               int(SynEdit->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, SynEdit->CaretLine())));
  SynEdit->setFocus();
  m_typedAt = TypingState();
  popup->VTSearch(TypedName());
}

TEditForm::TypingPoint TEditForm::TypingState() const {
  return {SynEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS),
          SynEdit->SendScintilla(QsciScintilla::SCI_GETANCHOR), m_textVersion};
}

void TEditForm::FollowTyping() {
  if (!InObjSearch()) return;
  // The editor tells of its changes when it next paints, and it also paints for other
  // reasons: only a change of the text, the caret or the selection is typing.
  const TypingPoint now = TypingState();
  if (now == m_typedAt) return;
  m_typedAt = now;
  const QString typed = TypedName();
  // Backspace keeps the list open down to nothing typed; any other way of ending the name
  // (a blank, a point, a bracket) closes it.
  if (!typed.isEmpty() || FLastKey == Qt::Key_Backspace) Completion()->VTSearch(typed);
  else
    CloseObjList();
}

void TEditForm::CloseObjList() {
  if (InObjSearch()) Completion()->Close();
}

bool TEditForm::ObjListKey(QKeyEvent* event) {
  if (!InObjSearch() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  TObjListForm* popup = Completion();
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: popup->MakeChoice(); return true;
  case Qt::Key_Escape: popup->Close(); return true;
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Home:
  case Qt::Key_End: popup->ForwardKey(event); return true;
  default: return false;
  }
}

void TEditForm::InsertChoice(const TObjChoice& choice) {
  const QString text = CompletionName(serverKind(), choice.owner, choice.name, choice.table, choice.function);
  TSynEdit* ed = SynEdit;
  // The typed name is measured again: it is what stands left of the selection's end now.
  const long end = ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
  const long length = long(TypedName().toUtf8().size());
  ed->SendScintilla(QsciScintilla::SCI_SETSEL, end - length, end);
  ed->replaceSelectedText(text);
  ed->setFocus();
}

void TEditForm::InsertStatement(const QString& text, int caretBack) {
  SynEdit->replaceSelectedText(text);
  if (caretBack > 0) {
    const long pos = SynEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    SynEdit->SendScintilla(QsciScintilla::SCI_GOTOPOS, pos - caretBack); // the text is ASCII
  }
}
