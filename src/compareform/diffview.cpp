/*
 * Lays two sources out as aligned line lists: ShowDiff walks the diff's hunks, writing alike lines
 * in pairs and padding each hunk's shorter side with empty filler lines, and records for each side
 * which source line each shown line is and the reverse. Those maps drive the gutter numbers, the
 * placing of the changed-character boxes and the status line. Both editors are read-only, so text
 * is set by briefly lifting that, and their scroll bars follow each other under the m_following
 * guard. The side that last took focus is the active one, whose caret the change walking and the
 * status text read.
 */
#include "compareform/diffview.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

#include "common/colors.h"
#include "compare/objectdiff.h"
#include "editor/edittext.h"
#include "editor/sqllexer.h"
#include "editor/synedit.h"
#include "platform/ui.h"

namespace {

// Markers above the editor's bookmarks (0 to 9); their backgrounds mark whole lines.
enum Marker { kRemoved = 20, kAdded, kChanged, kFiller };
constexpr int kCharsIndicator = 12;

// A carriage return inside a line would be a line end to the editor, and a NUL would end the
// text: both are shown as their control pictures.
const char* Picture(char c) { return c == '\r' ? "\xE2\x90\x8D" : c == '\0' ? "\xE2\x90\x80" : nullptr; }

// Copies a line byte for byte, putting its picture in place of each byte Picture maps.
void AppendShown(QByteArray& out, QByteArrayView line) {
  for (const char c : line) {
    if (const char* p = Picture(c)) out.append(p);
    else
      out.append(c);
  }
}

// The shown byte offset of a source line's byte offset.
int ShownOffset(QByteArrayView line, int offset) {
  // Each byte before the offset that Picture replaces pushes later bytes 2 further, matching the
  // longer text AppendShown writes; e.g. offset 5 after one carriage return becomes 7.
  int extra = 0;
  for (int i = 0; i < offset && i < line.size(); ++i)
    if (Picture(line[i])) extra += 2;
  return offset + extra;
}

// The editor refuses any change of a read-only text, a whole new one too.
void SetText(TSynEdit* e, const QByteArray& utf8) {
  e->setReadOnly(false);
  e->SetUtf8Text(utf8);
  e->setReadOnly(true);
}

void SetupSide(TSynEdit* e) {
  e->setReadOnly(true);
  // Line numbers are the source's, which filler lines do not have.
  e->SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 0, QsciScintillaBase::SC_MARGIN_RTEXT);
  // Each marker paints its line's whole background in its colour.
  auto define = [&](int marker, QColor color) {
    e->SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, marker, QsciScintillaBase::SC_MARK_BACKGROUND);
    e->SendScintilla(QsciScintillaBase::SCI_MARKERSETBACK, marker, long(ColorToNumber(color)));
  };
  define(kRemoved, QColor(0xFF, 0xC8, 0xC8));
  define(kAdded, QColor(0xC8, 0xF0, 0xC8));
  define(kChanged, QColor(0xC8, 0xDC, 0xFF));
  define(kFiller, QColor(0xD8, 0xD8, 0xD8));
  // The caret's line lets the marks of its line show through.
  e->SendScintilla(QsciScintillaBase::SCI_SETCARETLINEBACKALPHA, 90L);
  // One indicator boxes the changed character spans; its colour is set per side in ShowDiff.
  e->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kCharsIndicator, QsciScintillaBase::INDIC_FULLBOX);
  e->SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, kCharsIndicator, 1L);
  e->SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, kCharsIndicator, 110L);
  e->SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, kCharsIndicator, 200L);
}

} // namespace

TDiffView::TDiffView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DiffView"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  lbLeft = new QLabel(this);
  lbLeft->setObjectName(QStringLiteral("lbLeft"));
  lbRight = new QLabel(this);
  lbRight->setObjectName(QStringLiteral("lbRight"));
  Left = new TSynEdit(this);
  Left->setObjectName(QStringLiteral("edLeft"));
  Right = new TSynEdit(this);
  Right->setObjectName(QStringLiteral("edRight"));
  grid->addWidget(lbLeft, 0, 0);
  grid->addWidget(lbRight, 0, 1);
  grid->addWidget(Left, 1, 0);
  grid->addWidget(Right, 1, 1);
  for (TSynEdit* e : {Left, Right}) {
    SetupSide(e);
    e->installEventFilter(this);
    // GoToChange moves both carets, so only the active side's moves refresh the status.
    connect(e, &QsciScintilla::cursorPositionChanged, this, [this, e] {
      if (e == ActiveSide()) ShowPosition();
    });
  }
  // Left is active until a side takes focus.
  m_active = Left;
  // Wired both ways, so scrolling either side moves the other.
  Follow(Left, Right);
  Follow(Right, Left);
}

TDiffView::~TDiffView() = default;

bool TDiffView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == Left || watched == Right)) {
    m_active = static_cast<TSynEdit*>(watched);
    ShowPosition();
  }
  // Returns false so the editor still handles its own focus event.
  return false;
}

void TDiffView::Follow(TSynEdit* from, TSynEdit* to) {
  // Both sides hold the same number of shown lines, so the same first line is the same place.
  connect(from->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, from, to] {
    // Moving the other side fires its scroll bar as well; the flag stops that echo from coming
    // back here.
    if (m_following) return;
    m_following = true;
    to->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                      from->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    m_following = false;
  });
  connect(from->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, from, to] {
    if (m_following) return;
    m_following = true;
    to->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, from->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
    m_following = false;
  });
}

void TDiffView::SetLook(const QFont& font, const QColor& paper) {
  for (TSynEdit* e : {Left, Right}) {
    e->Highlighter()->SetEditorFont(font);
    e->Highlighter()->SetEditorPaper(paper);
    e->setPaper(paper);
    e->setCaretLineBackgroundColor(ActiveLineColor(paper));
  }
}

void TDiffView::Clear() {
  // Empties everything ShowDiff fills; with m_diff gone, ShowPosition does nothing until the next
  // diff.
  m_diff.reset();
  m_changes.clear();
  m_leftLines.clear();
  m_rightLines.clear();
  m_leftShown.clear();
  m_rightShown.clear();
  m_current = -1;
  lbLeft->clear();
  lbRight->clear();
  for (TSynEdit* e : {Left, Right}) SetText(e, {});
}

void TDiffView::ShowDiff(std::unique_ptr<TObjectDiff> diff, const QString& captionA, const QString& captionB) {
  Clear();
  m_diff = std::move(diff);
  const TObjectDiff& d = *m_diff;
  lbLeft->setText(captionA);
  lbRight->setText(captionB);

  // The shown lines: alike runs line for line, each change padded to its longer side.
  QByteArray left, right;
  // Room for the text plus one newline per line; pictures may still grow it.
  left.reserve(d.A.Text.size() + d.A.Count());
  right.reserve(d.B.Text.size() + d.B.Count());
  std::vector<int> marks[2];
  auto add = [&](QByteArray& out, std::vector<int>& lines, std::vector<int>& mark, const TSourceLines& src, int line,
                 int marker) {
    // A newline goes before each line but the first, so the editor holds exactly lines.size()
    // lines, and a filler (line -1) is an empty line.
    if (!lines.empty()) out.append('\n');
    // For a real source line its shown index goes into that side's reverse map; source lines
    // arrive in order, so m_leftShown[n] is source line n's shown line.
    if (line >= 0) {
      AppendShown(out, src.LineText(line));
      (&lines == &m_leftLines ? m_leftShown : m_rightShown).push_back(int(lines.size()));
    }
    lines.push_back(line);
    mark.push_back(marker);
  };
  int a = 0, b = 0;
  // Writes the alike lines up to A's line aEnd, advancing b in step, since between hunks both
  // sides move together.
  auto alike = [&](int aEnd) {
    for (; a < aEnd; ++a, ++b) {
      add(left, m_leftLines, marks[0], d.A, a, -1);
      add(right, m_rightLines, marks[1], d.B, b, -1);
    }
  };
  for (const difflib::Hunk& h : d.Hunks) {
    alike(h.aStart);
    const int shown = std::max(h.aCount, h.bCount);
    // The change starts at the shown line this hunk's first row is about to take.
    m_changes.push_back({int(m_leftLines.size()), shown});
    // When both sides have lines the hunk is marked changed; a one-sided hunk is removed on the
    // left or added on the right.
    const bool both = h.aCount > 0 && h.bCount > 0;
    for (int i = 0; i < shown; ++i) {
      add(left, m_leftLines, marks[0], d.A, i < h.aCount ? h.aStart + i : -1,
          i < h.aCount ? (both ? kChanged : kRemoved) : kFiller);
      add(right, m_rightLines, marks[1], d.B, i < h.bCount ? h.bStart + i : -1,
          i < h.bCount ? (both ? kChanged : kAdded) : kFiller);
    }
    a = h.aStart + h.aCount;
    b = h.bStart + h.bCount;
  }
  // The last alike run ends at A's line count; b follows in step.
  alike(d.A.Count());

  const std::vector<int>* lines[2] = {&m_leftLines, &m_rightLines};
  TSynEdit* sides[2] = {Left, Right};
  for (int s = 0; s < 2; ++s) {
    TSynEdit* e = sides[s];
    SetText(e, s == 0 ? left : right);
    for (size_t i = 0; i < lines[s]->size(); ++i) {
      const int source = (*lines[s])[i];
      if (source >= 0) {
        // Gutter numbers count from 1; filler lines get none.
        const QByteArray number = QByteArray::number(source + 1);
        e->SendScintilla(QsciScintillaBase::SCI_MARGINSETTEXT, i, number.constData());
        e->SendScintilla(QsciScintillaBase::SCI_MARGINSETSTYLE, i, long(QsciScintillaBase::STYLE_LINENUMBER));
      }
      // -1 is the mark of alike lines, which get no marker.
      if (marks[s][i] >= 0) e->SendScintilla(QsciScintillaBase::SCI_MARKERADD, i, marks[s][i]);
    }
    e->AdjustToText();
    // Makes the boxing indicator current, so the fills below use it.
    e->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kCharsIndicator);
    e->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, kCharsIndicator,
                     long(ColorToNumber(s == 0 ? QColor(0xC0, 0x00, 0x00) : QColor(0x00, 0x80, 0x00))));
  }

  // The changed characters of the lines that face each other.
  std::vector<TObjectDiff::Span> spans[2];
  for (const difflib::Hunk& h : d.Hunks) d.ChangedSpans(h, spans[0], spans[1]);
  const TSourceLines* sources[2] = {&d.A, &d.B};
  for (int s = 0; s < 2; ++s) {
    for (const TObjectDiff::Span& span : spans[s]) {
      // Span lines are source lines, so they go through the shown-line map; offsets go through
      // ShownOffset because pictures lengthen the shown line.
      const int shown = ShownLine(s == 0, span.Line);
      const QByteArrayView text = sources[s]->LineText(span.Line);
      const long start = long(sides[s]->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, shown)) +
                         ShownOffset(text, span.Start);
      const long end = long(sides[s]->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, shown)) +
                       ShownOffset(text, span.Start + span.Length);
      sides[s]->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, start, end - start);
    }
  }
  // Opens on the first change; with none, only the status is shown.
  if (!m_changes.empty()) GoToChange(0);
  else
    ShowPosition();
}

int TDiffView::ShownLine(bool left, int sourceLine) const {
  const std::vector<int>& shown = left ? m_leftShown : m_rightShown;
  // A line out of range, negative included, gives -1.
  return sourceLine >= 0 && sourceLine < int(shown.size()) ? shown[size_t(sourceLine)] : -1;
}

void TDiffView::GoToChange(int n) {
  m_current = n;
  const int line = m_changes[size_t(n)].first;
  // Both carets move in turn; the flag keeps the scroll followers from copying a half-done
  // position.
  m_following = true;
  for (TSynEdit* e : {Left, Right}) e->CaretToLineCentred(line);
  m_following = false;
  ShowPosition();
}

bool TDiffView::NextChange() {
  // Goes to the first change that starts below the caret's shown line.
  const int caret = ActiveSide()->CaretLine();
  for (size_t i = 0; i < m_changes.size(); ++i)
    if (m_changes[i].first > caret) {
      GoToChange(int(i));
      return true;
    }
  platform::ui().beep();
  return false;
}

bool TDiffView::PreviousChange() {
  const int caret = ActiveSide()->CaretLine();
  for (size_t i = m_changes.size(); i-- > 0;)
    if (m_changes[i].first + m_changes[i].count - 1 < caret) {
      GoToChange(int(i));
      return true;
    }
  platform::ui().beep();
  return false;
}

TSynEdit* TDiffView::ActiveSide() const { return m_active ? m_active : Left; }

void TDiffView::SwitchSide() {
  TSynEdit* from = ActiveSide();
  TSynEdit* to = from == Left ? Right : Left;
  const int line = from->CaretLine();
  // The same shown line and first visible line on the other side keep the view from jumping; the
  // flag stops the followers reacting.
  m_following = true;
  to->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, line);
  to->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                    from->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
  m_following = false;
  to->setFocus();
  // Set here as well as by the FocusIn filter.
  m_active = to;
}

void TDiffView::ShowPosition() {
  if (!m_diff) return;
  // The change the caret is in, if any.
  const int caret = ActiveSide()->CaretLine();
  for (size_t i = 0; i < m_changes.size(); ++i)
    if (caret >= m_changes[i].first && caret < m_changes[i].first + std::max(1, m_changes[i].count)) m_current = int(i);
  const std::vector<int>& lines = ActiveSide() == Left ? m_leftLines : m_rightLines;
  // A filler line has no source line, so the status then leaves out the line number.
  const int source = caret >= 0 && caret < int(lines.size()) ? lines[size_t(caret)] : -1;
  // No changes; only the count before any change is reached; otherwise this change's place among
  // them.
  QString text = m_changes.empty() ? QStringLiteral("Различий нет")
               : m_current < 0     ? QStringLiteral("Различий: %1").arg(m_changes.size())
                               : QStringLiteral("Различие %1 из %2").arg(m_current + 1).arg(m_changes.size());
  if (source >= 0) text += QStringLiteral("   Строка: %1").arg(source + 1);
  emit StatusText(text);
}
