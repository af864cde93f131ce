// The query window's text search: the search box with its history, the match count in the
// status bar, F3 and Shift+F3, and the aqua highlight of the matches in view.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <functional>
#include <limits>

#include "common/statuspanels.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/synedit.h"
#include "editor/textsearch.h"
#include "platform/ui.h"

namespace {

constexpr int kFoundPanel = 2;
// A container indicator of the editor's own: painted under the text, so the characters
// stay readable on the aqua.
constexpr int kSearchIndicator = 20;

// The box's edit: Enter searches (and never reaches the combo box, which would beep or add
// an entry), a double click clears it, and selected text dragged from an editor lands here.
class TFindEdit : public QLineEdit {
public:
  struct Calls {
    std::function<void()> search, clear, dropped;
  };
  TFindEdit(Calls calls, QWidget* parent) : QLineEdit(parent), m_calls(std::move(calls)) { setAcceptDrops(true); }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) m_calls.search();
      e->accept();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    e->accept();
    m_calls.clear();
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (FromEditor(e->source())) e->acceptProposedAction();
    else
      e->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (FromEditor(e->source())) e->acceptProposedAction();
    else
      e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    if (!FromEditor(e->source())) return e->ignore();
    // The text stays in the editor: a copy, not a move.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    m_calls.dropped();
  }

private:
  static bool FromEditor(QObject* source) {
    for (QObject* o = source; o; o = o->parent())
      if (qobject_cast<TSynEdit*>(o)) return true;
    return false;
  }
  Calls m_calls;
};

void WidenDropDown(QComboBox* combo) {
  const QFontMetrics metrics(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  if (combo->width() < widest + 24) combo->view()->setMinimumWidth(widest + 24);
}

} // namespace

void TEditForm::CreateSearch() {
  cbFind->setLineEdit(new TFindEdit(
      {[this] { SearchStart(true); }, [this] { cbFindDblClick(); }, [this] { cbFindDragDrop(); }}, cbFind));
  // What the user types is what is searched: no entry of the history completes it.
  cbFind->setCompleter(nullptr);
  connect(cbFind, &QComboBox::editTextChanged, this, [this] { cbFindChange(); });
  connect(SynEdit, &QsciScintilla::textChanged, this, [this] { ++m_textVersion; });

  SynEdit->SendScintilla(QsciScintilla::SCI_INDICSETSTYLE, kSearchIndicator, QsciScintilla::INDIC_STRAIGHTBOX);
  SynEdit->SendScintilla(QsciScintilla::SCI_INDICSETFORE, kSearchIndicator, 0xFFFF00L); // aqua, as BGR
  SynEdit->SendScintilla(QsciScintilla::SCI_INDICSETALPHA, kSearchIndicator, 255L);
  SynEdit->SendScintilla(QsciScintilla::SCI_INDICSETOUTLINEALPHA, kSearchIndicator, 255L);
  SynEdit->SendScintilla(QsciScintilla::SCI_INDICSETUNDER, kSearchIndicator, 1L);

  // The first window's box shows the shared history; a new window starts with a copy.
  if (m_shared && m_docked) {
    connect(m_shared, &TEditShared::SearchAdded, this,
            [this](const QString& text) { AddToBox(text, TEditShared::kHistorySize); });
  } else if (m_shared) {
    cbFind->addItems(m_shared->SearchHistory());
    WidenDropDown(cbFind);
  }
  cbFind->setCurrentIndex(-1);
  cbFind->setEditText(QString());
}

const TTextMatcher& TEditForm::Matcher() {
  const QString pattern = cbFind->currentText();
  if (!m_matcher || m_matcher->Pattern() != pattern || m_matcher->MatchCase() != m_searchMatchCase) {
    m_matcher = std::make_unique<TTextMatcher>(pattern, m_searchMatchCase);
    ++m_matcherSerial;
  }
  return *m_matcher;
}

void TEditForm::cbFindChange() {
  const quint64 serial = m_matcherSerial;
  const TTextMatcher& matcher = Matcher();
  // A caret move changes neither the text nor the pattern: the count shown stays true.
  if (serial != m_matcherSerial || m_countedVersion != m_textVersion) {
    m_foundCount = 0;
    if (!matcher.IsEmpty()) {
      const auto length = std::size_t(SynEdit->SendScintilla(QsciScintilla::SCI_GETLENGTH));
      const auto* text =
          static_cast<const char*>(SynEdit->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER));
      m_foundCount = qsizetype(matcher.Count(text, length));
    }
    m_countedVersion = m_textVersion;
  }
  StatusBar->setPanelText(kFoundPanel, m_foundCount > 0 ? QStringLiteral("Найдено: %1").arg(m_foundCount) : QString());
  HighlightMatches();
}

// Fills the indicator over the matches on the lines in view, except the one the last search
// selected, which shows in the selection's colours. Called on every update of the view, it
// does its work only when the lines in view, the text, the pattern or the selection moved.
void TEditForm::HighlightMatches() {
  TSynEdit* ed = SynEdit;
  const TTextMatcher& matcher = Matcher();
  const long first = ed->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
  const long last = first + ed->SendScintilla(QsciScintilla::SCI_LINESONSCREEN) + 1;
  const long from = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, first);
  long to = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, last);
  if (to < 0) to = ed->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  const long selStart = ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  const Painted now{from, to, selStart, m_textVersion, m_matcherSerial};
  if (now.from == m_painted.from && now.to == m_painted.to && now.selStart == m_painted.selStart &&
      now.version == m_painted.version && now.matcher == m_painted.matcher)
    return;
  ed->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kSearchIndicator);
  const long length = ed->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  // The text may have shrunk since the last fill; a clear of the whole text costs no more
  // than the runs it holds.
  if (m_painted.version != m_textVersion) ed->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, length);
  else if (m_painted.to > m_painted.from)
    ed->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, m_painted.from, m_painted.to - m_painted.from);
  m_painted = now;
  if (matcher.IsEmpty() || to <= from) return;
  const auto* text =
      reinterpret_cast<const char*>(ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, from, to - from));
  matcher.ForEach(text, std::size_t(to - from), [&](std::size_t start, std::size_t n) {
    const long at = from + long(start);
    if (at != selStart) ed->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, at, long(n));
    return true;
  });
}

void TEditForm::cbFindDblClick() {
  cbFind->setEditText(QString());
  cbFindChange();
}

void TEditForm::cbFindDragDrop() {
  cbFind->setEditText(SynEdit->SelectedText());
  cbFindChange();
}

void TEditForm::SetSearchText(const QString& text) {
  cbFind->setEditText(text);
  cbFindChange();
}

void TEditForm::AddToBox(const QString& text, int limit) {
  // Only the list is shared: each box keeps the text its own window searches, and with it
  // the count its status bar shows.
  QComboBox* combo = cbFind;
  const bool known = combo->findText(text, Qt::MatchFixedString) >= 0;
  if (known && combo->count() <= limit) return;
  const QString typed = combo->currentText();
  combo->blockSignals(true);
  // Inserting moves the current item, and trimming may take it away.
  if (!known) combo->insertItem(0, text);
  while (combo->count() > limit) combo->removeItem(combo->count() - 1);
  combo->setCurrentIndex(-1);
  combo->setEditText(typed);
  combo->blockSignals(false);
  WidenDropDown(combo);
}

void TEditForm::AddToHistory(const QString& text) {
  // Other windows' lists are never trimmed; the first window's keeps the newest searches
  // (the shared history, which its box shows).
  if (!m_docked) AddToBox(text, std::numeric_limits<int>::max());
  else if (!m_shared)
    AddToBox(text, TEditShared::kHistorySize);
  if (m_shared) m_shared->AddSearch(text);
}

void TEditForm::SearchStart(bool Direction) {
  const QString text = cbFind->currentText();
  if (!text.isEmpty()) AddToHistory(text);
  SynEdit->setFocus();
  // A search makes the count and the highlight caseless again after a replace.
  if (m_searchMatchCase) {
    m_searchMatchCase = false;
    cbFindChange();
  }
  if (text.isEmpty()) {
    platform::ui().beep();
    return;
  }
  TSynEdit* ed = SynEdit;
  const QByteArray pattern = text.toUtf8();
  const long caret = ed->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  const long length = ed->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  ed->SendScintilla(QsciScintilla::SCI_SETSEARCHFLAGS, 0UL);
  // A target that runs backwards makes the editor search towards the start.
  ed->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, caret, Direction ? length : 0L);
  const long found = ed->SendScintilla(QsciScintilla::SCI_SEARCHINTARGET, pattern.size(), pattern.constData());
  if (found < 0) {
    platform::ui().beep();
    return;
  }
  const long end = ed->SendScintilla(QsciScintilla::SCI_GETTARGETEND);
  // The caret goes to the side the next search continues from.
  if (Direction) ed->SendScintilla(QsciScintilla::SCI_SETSEL, found, end);
  else
    ed->SendScintilla(QsciScintilla::SCI_SETSEL, end, found);
  ed->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
}

void TEditForm::actSearchExecute() {
  if (const QString selected = SynEdit->SelectedText(); !selected.isEmpty()) cbFind->setEditText(selected);
  cbFindChange();
  cbFind->setFocus();
}
