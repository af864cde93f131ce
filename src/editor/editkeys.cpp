// The query window's editing commands and the editor's key table: commenting, indenting,
// case, line selection, replace, bookmarks, special characters, and the context menu's
// statements on the selected name.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "common/commands.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/edittext.h"
#include "editor/objlistform.h"
#include "editor/replaceform.h"
#include "editor/synedit.h"
#include "platform/ui.h"

ServerKind TEditForm::serverKind() const {
  switch (m_connection.DB.dialect().kind()) {
  case db::Dialect::Kind::PostgreSQL: return ServerKind::PostgreSQL;
  case db::Dialect::Kind::SQLite: return ServerKind::SQLite;
  default: return ServerKind::SqlServer;
  }
}

void TEditForm::CreateEditing() {
  connect(SynEdit, &QsciScintilla::marginClicked, this, [this](int, int line, Qt::KeyboardModifiers) {
    SynEdit->setCursorPosition(line, 0);
    SelLine();
  });
}

QAction* TEditForm::RunCommandOfKey(const QKeySequence& key) const {
  // An enabled command takes its key as a short-cut before the editor sees it; a disabled
  // one's key still ends here, so that the editor's own binding of it does not run instead.
  // The rows follow the user's keys: a key the user moved elsewhere is the editor's again.
  for (const char16_t* name : {u"actSQLExecute", u"actLiveQuery", u"actCloseRes", u"actSQLStop"})
    if (QAction* a = Command(name); !a->shortcut().isEmpty() && a->shortcut() == key) return a;
  return nullptr;
}

bool TEditForm::SynEditKeyDown(QKeyEvent* event) {
  // The editor tells of a new selection only when it next paints; a key may come first.
  m_commands->Update();
  const int key = event->key();
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier, shift = mods == Qt::ShiftModifier, alt = mods == Qt::AltModifier,
             none = mods == Qt::NoModifier, ctrlAlt = mods == (Qt::ControlModifier | Qt::AltModifier);
  // The first row that matches runs; a key of the table ends there, except Tab and Shift+Tab
  // without a selection, which the editor takes as its own.
  bool handled = true;
  if (QAction* command = RunCommandOfKey(QKeySequence(QKeyCombination(mods, Qt::Key(key))))) command->trigger();
  else if (ctrl && key == Qt::Key_F)
    Command(u"actSearch")->trigger();
  else if (ctrl && key == Qt::Key_Q)
    ShowTemplates(CaretScreenPoint());
  else if (ctrl && key == Qt::Key_P)
    ShowObjects(TObjListForm::Procedures);
  else if (ctrl && key == Qt::Key_W)
    SelLine();
  else if (ctrl && key == Qt::Key_R)
    Command(u"actReplace")->trigger();
  else if (ctrl && (key == Qt::Key_O || key == Qt::Key_S)) {
    QAction* file = Command(key == Qt::Key_O ? u"actOpen" : u"actSave");
    if (file->isVisible()) file->trigger();
  } else if (ctrl && key == Qt::Key_Space)
    ShowObjects(TObjListForm::Tables);
  else if (ctrl && key == Qt::Key_Slash)
    Command(u"actComment")->trigger();
  else if (ctrl && key == Qt::Key_Backslash)
    Command(u"actUnComment")->trigger();
  else if (shift && key == Qt::Key_F3)
    Command(u"actFindPrevious")->trigger();
  else if (shift && key == Qt::Key_F4)
    ExportToExcel(); // also without results, whatever the command's rule says
  else if ((shift && key == Qt::Key_Backtab) || (shift && key == Qt::Key_Tab) || (none && key == Qt::Key_Backtab))
    handled = actUnIndentExecute();
  else if (none && key == Qt::Key_F3)
    Command(u"actFindNext")->trigger();
  else if (none && key == Qt::Key_Tab)
    handled = actIndentExecute();
  else if (none && key == Qt::Key_F5)
    Command(u"actReloadInDB")->trigger();
  else if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    if (m_docked) emit FindSelectedNodeRequested(key == Qt::Key_Up);
  } else if (alt && key >= Qt::Key_0 && key <= Qt::Key_9)
    SynEdit->ToggleBookmark(key - Qt::Key_0);
  else if (ctrlAlt && key == Qt::Key_S)
    InsertStatement(QStringLiteral("select * from "), 0);
  else if (ctrlAlt && key == Qt::Key_D) {
    const TopRowsTemplate statement = TopRowsStatement(serverKind());
    InsertStatement(statement.text, statement.caretBack);
    ShowObjects(TObjListForm::Tables);
  } else
    handled = false;
  // The completion list takes its keys whatever the table did; the editor then sees none.
  if (ObjListKey(event)) return true;
  FLastKey = key;
  return handled;
}

void TEditForm::CommentBlock(bool Fl) {
  TSynEdit* ed = SynEdit;
  int line1 = 0, col1 = 0, line2 = 0, col2 = 0;
  ed->getSelection(&line1, &col1, &line2, &col2);
  if (line1 < 0) return;
  // Only lines selected whole, with their line break, belong to the block.
  if (col1 != 0) ++line1;
  if (line1 >= line2) return;
  const long from = ed->positionFromLineIndex(line1, 0);
  const long to = ed->positionFromLineIndex(line2, 0);
  ed->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
  const auto* text =
      reinterpret_cast<const char*>(ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, from, to - from));
  const QByteArray before = QByteArray::fromRawData(text, to - from);
  const QByteArray after = CommentLines(before, Fl);
  if (after.size() == before.size() && after == before) return;
  // One replacement of the block: a single undo brings every line back.
  ed->beginUndoAction();
  ed->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, from, to);
  ed->SendScintilla(QsciScintilla::SCI_REPLACETARGET, after.size(), after.constData());
  ed->endUndoAction();
  ed->SendScintilla(QsciScintilla::SCI_SETSEL, from, from + long(after.size()));
}

void TEditForm::SelLine() {
  TSynEdit* ed = SynEdit;
  const int line = ed->CaretLine();
  const long start = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
  const long lines = ed->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
  const long end = line + 1 < lines ? ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                                    : ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
  ed->SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
}

bool TEditForm::actIndentExecute() {
  if (SynEdit->SelectionEmpty()) return false;
  SynEdit->SendScintilla(QsciScintilla::SCI_TAB);
  return true;
}

bool TEditForm::actUnIndentExecute() {
  if (SynEdit->SelectionEmpty()) return false;
  SynEdit->SendScintilla(QsciScintilla::SCI_BACKTAB);
  return true;
}

void TEditForm::actUpperCaseExecute() { SynEdit->SendScintilla(QsciScintilla::SCI_UPPERCASE); }

void TEditForm::actLowerCaseExecute() { SynEdit->SendScintilla(QsciScintilla::SCI_LOWERCASE); }

void TEditForm::actReplaceExecute() {
  TReplaceForm form(this);
  form.edStr1->setText(TReplaceForm::LastSearch);
  form.edStr2->setText(TReplaceForm::LastReplace);
  if (platform::ui().exec(&form) != QDialog::Accepted) return;
  const QString what = form.edStr1->text(), with = form.edStr2->text();
  TReplaceForm::LastSearch = what;
  TReplaceForm::LastReplace = with;
  // The count and the highlight now match letter case, as the replace did.
  if (!what.isEmpty()) m_searchMatchCase = true;
  const QString selected = SynEdit->SelectedText();
  if (what.isEmpty() || !selected.contains(what, Qt::CaseSensitive)) {
    platform::ui().beep();
    cbFindChange();
    return;
  }
  // Every occurrence at once: a replacement that holds the search text is not searched again.
  QString replaced = selected;
  replaced.replace(what, with, Qt::CaseSensitive);
  int line = 0, index = 0, l2 = 0, i2 = 0;
  SynEdit->getSelection(&line, &index, &l2, &i2);
  const long from = SynEdit->positionFromLineIndex(line, index);
  SynEdit->beginUndoAction();
  SynEdit->replaceSelectedText(replaced);
  SynEdit->endUndoAction();
  const long to = SynEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  SynEdit->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
  cbFindChange();
}

void TEditForm::mnSpecialSymbClick() {
  const bool on = Command(u"mnSpecialSymb")->isChecked();
  SynEdit->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
  SynEdit->setEolVisibility(on);
}

void TEditForm::mnDelMarkersClick() { SynEdit->ClearBookmarks(); }

QString TEditForm::TrimmedSelection() const {
  const QString s = SynEdit->SelectedText();
  qsizetype a = 0, b = s.size();
  while (a < b && IsBlankChar(s[a])) ++a;
  while (b > a && IsBlankChar(s[b - 1])) --b;
  return s.mid(a, b - a);
}

void TEditForm::RunSelectionStatement(int which) {
  const QString name = TrimmedSelection();
  if (name.isEmpty() || !m_connection.IsOpen()) return;
  RunQuery(SelectionStatement(serverKind(), which, name));
}

void TEditForm::mnObjRunCodeClick() {
  const QString name = TrimmedSelection();
  if (!name.isEmpty()) emit ObjRunCodeRequested(name);
}

void TEditForm::mnFilterClick() {
  const QString text = SynEdit->SelectedText();
  if (!text.isEmpty()) emit FilterRequested(text);
}
