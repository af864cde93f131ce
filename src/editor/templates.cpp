/*
 * Reads the template list file into entries, shows them in a popup list drawn by its own delegate,
 * and pastes the chosen one into the editor of the window that opened the popup. LoadTemple fills
 * Entries and the list rows from templates::Load in the same order, so a row number in MakeChoice
 * is also an index into Entries. TTemplList turns Enter and clicks into MakeChoice, which reads a
 * file template through FileText with the editor's line break before inserting it. SaveTempl
 * writes a new template, appends it to the list file through AppendLine, then reloads the list.
 */
#include "editor/templates.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/ui.h"

namespace {

// The prefix that marks a file entry; Parse strips it from the entry's text. SaveTempl writes the
// same prefix as a literal, so the two must agree.
const QString kFileMark = QStringLiteral("[FILE]");
// Holds each item's isFile flag so the delegate can pick the colour; UserRole + 1 keeps it apart
// from the display role.
constexpr int kIsFileRole = Qt::UserRole + 1;

// The list's own look: navy one-line templates, maroon file templates, the selected one on
// light cyan instead of the style's selection colour.
class TTemplDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The background is filled here, so the style's own selection and hover colours are never drawn;
  // the text is clipped to one line and indented 2 pixels.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? QColor(0xCC, 0xFF, 0xFF) : QColor(0xFF, 0xFB, 0xF0));
    p->setFont(option.font);
    p->setPen(index.data(kIsFileRole).toBool() ? QColor(0x80, 0x00, 0x00) : QColor(0x00, 0x00, 0x80));
    p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                index.data(Qt::DisplayRole).toString());
  }
};

// Enter chooses, Esc closes, the pointer selects what it passes over and a click chooses it.
class TTemplList : public QListWidget {
public:
  // Mouse tracking is needed for mouseMoveEvent to arrive while no button is held, so the row
  // under the pointer follows it.
  explicit TTemplList(TTemplForm* form) : QListWidget(form), m_form(form) { setMouseTracking(true); }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The keypad flag is dropped so that the keypad's Enter counts as Enter.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && e->key() == Qt::Key_Escape) {
      m_form->hide();
      return;
    }
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      m_form->MakeChoice();
      return;
    }
    QListWidget::keyPressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (QListWidgetItem* item = itemAt(e->position().toPoint())) setCurrentItem(item);
  }
  // A click on empty space below the rows still chooses whatever row is current.
  void mousePressEvent(QMouseEvent* e) override {
    if (QListWidgetItem* item = itemAt(e->position().toPoint())) setCurrentItem(item);
    m_form->MakeChoice();
  }

private:
  TTemplForm* m_form;
};

} // namespace

namespace templates {

QString Folder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return QDir::cleanPath(base + QStringLiteral("/Templates/Default")) + QLatin1Char('/');
}

QString ListPath() { return Folder() + QStringLiteral("template.sql"); }

// Splits on CR LF, LF or CR. A final line break adds no empty entry, but a blank line inside the
// text does: "a\r\n\r\nb" gives "a", "" and "b".
QList<TemplateEntry> Parse(const QByteArray& utf8) {
  QList<TemplateEntry> list;
  const QString text = QString::fromUtf8(utf8);
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = at;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
    const QString line = text.mid(at, end - at);
    if (line.startsWith(kFileMark)) list.append({line.mid(kFileMark.size()), true});
    else
      list.append({line, false});
    if (end < text.size() && text[end] == QLatin1Char('\r')) ++end;
    if (end < text.size() && text[end] == QLatin1Char('\n')) ++end;
    at = end;
  }
  return list;
}

// Any ".." anywhere is refused, so "a..b" is too, and so is every control character below code 32.
bool IsSafeName(const QString& name) {
  if (name.isEmpty() || name == QStringLiteral(".") || name.contains(QStringLiteral(".."))) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32) return false;
  return true;
}

QList<TemplateEntry> Load() {
  // A list that cannot be read is no list: the popup stays empty rather than fail.
  try {
    return Parse(sqlfile::read(ListPath()).utf8);
  } catch (const sqlfile::Error&) {
    return {};
  }
}

// The folder is created first. The UTF-8 CR LF format applies only when no list exists; otherwise
// the encoding that was read is kept and only the line break is forced to CR LF.
void AppendLine(const QString& line) {
  if (!QDir().mkpath(Folder()))
    throw sqlfile::Error(
        QStringLiteral("Не удалось создать папку шаблонов %1").arg(QDir::toNativeSeparators(Folder())));
  sqlfile::Text list;
  list.format = sqlfile::Format{sqlfile::Encoding::Utf8, sqlfile::LineBreak::CrLf};
  if (QFile::exists(ListPath())) list = sqlfile::read(ListPath());
  // Entries end in CR LF whatever the editor's lines do; a list cut off after its last
  // entry gets its line break first, so the new entry stands on a line of its own.
  if (!list.utf8.isEmpty() && !list.utf8.endsWith('\n') && !list.utf8.endsWith('\r')) list.utf8 += "\r\n";
  list.utf8 += line.toUtf8() + "\r\n";
  list.format.lineBreak = sqlfile::LineBreak::CrLf;
  sqlfile::write(ListPath(), list.utf8, list.format);
}

// Every line break, whatever its kind, becomes eol, and eol also follows a last line that had
// none: "x\ny" with eol "\r\n" gives "x\r\ny\r\n". An empty file gives an empty string.
QString FileText(const QString& name, const QString& eol) {
  if (!IsSafeName(name)) throw sqlfile::Error(QStringLiteral("Недопустимое имя шаблона: %1").arg(name));
  const sqlfile::Text t = sqlfile::read(Folder() + name + QStringLiteral(".sql"));
  const QString text = QString::fromUtf8(t.utf8);
  QString out;
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = at;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
    out += text.mid(at, end - at) + eol;
    if (end < text.size() && text[end] == QLatin1Char('\r')) ++end;
    if (end < text.size() && text[end] == QLatin1Char('\n')) ++end;
    at = end;
  }
  return out;
}

} // namespace templates

// The 651 by 338 size is only a starting point: LoadTemple sets the width and showEvent sets the
// height.
TTemplForm::TTemplForm(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("TemplForm"));
  lbTempl = new TTemplList(this);
  lbTempl->setObjectName(QStringLiteral("lbTempl"));
  lbTempl->setItemDelegate(new TTemplDelegate(lbTempl));
  lbTempl->setUniformItemSizes(true);
  lbTempl->setFrameShape(QFrame::NoFrame);
  // The list's own minimum leaves room for a whole scroll bar, which would hold the popup
  // taller than a few rows; the popup is sized to its rows instead.
  lbTempl->setMinimumSize(1, 1);
  QPalette pal = lbTempl->palette();
  pal.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
  lbTempl->setPalette(pal);
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(13);
  font.setBold(true);
  lbTempl->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbTempl);
  resize(651, 338);
  LoadTemple();
}

bool TTemplForm::IsEmpty() const { return lbTempl->count() == 0; }

void TTemplForm::LoadTemple() {
  Entries = templates::Load();
  lbTempl->clear();
  const QFontMetrics metrics(lbTempl->font());
  int widest = 0;
  for (const TemplateEntry& e : Entries) {
    auto* item = new QListWidgetItem(e.text, lbTempl);
    item->setData(kIsFileRole, e.isFile);
    widest = std::max(widest, metrics.horizontalAdvance(e.text));
  }
  // The widest entry plus room for a scroll bar, 4 pixels of frame and 2 pixels of text indent.
  resize(widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 + 2, height());
}

void TTemplForm::Popup(TEditForm* form, const QPoint& at) {
  // An empty list shows nothing and leaves CallingForm as it was.
  if (IsEmpty()) return;
  CallingForm = form;
  move(at);
  show();
  lbTempl->setFocus();
  // The first row is selected only when none is current, so the last choice stays selected the
  // next time the popup opens.
  if (!lbTempl->currentItem()) lbTempl->setCurrentRow(0);
}

void TTemplForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // As high as the list, but never below the bottom of the screen it opens on.
  const int rowHeight = std::max(1, lbTempl->sizeHintForRow(0));
  int h = rowHeight * lbTempl->count() + 4;
  if (QScreen* screen = QApplication::screenAt(pos())) h = std::min(h, screen->geometry().bottom() + 1 - pos().y());
  resize(width(), std::max(h, rowHeight + 4));
}

void TTemplForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
  QWidget::changeEvent(event);
}

void TTemplForm::MakeChoice() {
  const int row = lbTempl->currentRow();
  // The row is checked against Entries as well as the list, so a mismatch between the two never
  // indexes out of range.
  if (row < 0 || row >= Entries.size() || !CallingForm) return;
  const TemplateEntry entry = Entries[row];
  TEditForm* form = CallingForm;
  TSynEdit* ed = form->SynEdit;
  hide();
  QString text = entry.text;
  if (entry.isFile) {
    // The template's lines take the editor's own line break, so the document never gets mixed line
    // breaks.
    const char* eol = ed->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                    : ed->eolMode() == QsciScintilla::EolMac     ? "\r"
                                                                 : "\n";
    try {
      text = templates::FileText(entry.text, QString::fromLatin1(eol));
    } catch (const sqlfile::Error& e) {
      // A file that cannot be read is reported, and focus goes back to the editor as it does on
      // success.
      platform::showException(form, e.message());
      ed->setFocus();
      return;
    }
  }
  if (!text.isEmpty()) {
    // One undo step takes the whole template back out, line break included.
    ed->beginUndoAction();
    ed->replaceSelectedText(text);
    const long caret = ed->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // When the template ends the text partway along a line, a line break is added after it and the
    // caret is moved back in front of it. This happens inside the same undo step.
    if (caret == ed->SendScintilla(QsciScintilla::SCI_GETLENGTH) && ed->CaretColumn() != 0) {
      ed->SendScintilla(QsciScintilla::SCI_NEWLINE);
      ed->SendScintilla(QsciScintilla::SCI_GOTOPOS, caret);
    }
    ed->endUndoAction();
  }
  ed->setFocus();
}

// The name is checked and the folder created before anything is written. Any failure is reported
// and returns false without reloading the list.
bool TTemplForm::SaveTempl(const QByteArray& utf8, sqlfile::Format format, const QString& AFileName) {
  try {
    if (!templates::IsSafeName(AFileName))
      throw sqlfile::Error(QStringLiteral("Недопустимое имя шаблона: %1").arg(AFileName));
    if (!QDir().mkpath(templates::Folder()))
      throw sqlfile::Error(
          QStringLiteral("Не удалось создать папку шаблонов %1").arg(QDir::toNativeSeparators(templates::Folder())));
    // The text first: a template that could not be written is not listed.
    sqlfile::write(templates::Folder() + AFileName + QStringLiteral(".sql"), utf8, format);
    templates::AppendLine(QStringLiteral("[FILE]") + AFileName);
  } catch (const sqlfile::Error& e) {
    platform::showError(parentWidget(), QStringLiteral("Ошибка при сохранении файла:"), e.message());
    return false;
  }
  LoadTemple();
  return true;
}

// Adds the text as a one-line entry, then reloads so the popup shows it; on failure the list is
// left as it was.
bool TTemplForm::SaveTempl(const QString& AText) {
  try {
    templates::AppendLine(AText);
  } catch (const sqlfile::Error& e) {
    platform::showError(parentWidget(), QStringLiteral("Ошибка при сохранении файла:"), e.message());
    return false;
  }
  LoadTemple();
  return true;
}
