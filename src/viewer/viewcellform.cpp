#include "viewer/viewcellform.h"

#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/commands.h"
#include "common/textmatch.h"
#include "platform/cursorguard.h"
#include "platform/regularfile.h"
#include "platform/ui.h"
#include "viewer/xmlformat.h"

namespace {

// An indicator of the viewer's own, painted under the text so the characters stay readable.
constexpr int kSearchIndicator = 20;
constexpr long kSearchColour = 0x67FF99; // #99FF67 as BGR

// 16 pixels high. The editor component reads a font's size in points only (a font sized in
// pixels comes out three pixels high), so the size is given in the points that make 16 pixels
// on this screen.
QFont memoFont() {
  QFont font(QStringLiteral("Courier New"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  font.setPointSizeF(16.0 * 72.0 / dpi);
  font.setBold(true);
  return font;
}

// Every line of the text, the last one included, ends in CR LF; a line break at the very end
// does not start another line.
QByteArray withCrLf(const char* text, qsizetype length) {
  QByteArray out;
  out.reserve(length + length / 16 + 2);
  for (qsizetype i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else
      out += c;
  }
  if (!out.isEmpty() && !out.endsWith('\n')) out += "\r\n";
  return out;
}

} // namespace

TViewCellForm::TViewCellForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Просмотр"));
  resize(953, 420);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new QToolBar(this);
  ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(ToolBar);

  Memo = new QsciScintilla(this);
  layout->addWidget(Memo);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);
  Memo->setUtf8(true);
  Memo->setReadOnly(true);
  Memo->setMarginWidth(0, 0);
  Memo->setMarginWidth(1, 0);
  Memo->setMarginWidth(2, 0);
  Memo->setEdgeMode(QsciScintilla::EdgeNone);
  Memo->setFolding(QsciScintilla::NoFoldStyle);
  Memo->setWrapMode(QsciScintilla::WrapWord);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1UL);
  Memo->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  // A value of many megabytes is set and never edited: no undo history to copy it into.
  Memo->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
  Memo->SendScintilla(QsciScintilla::SCI_INDICSETSTYLE, kSearchIndicator, QsciScintilla::INDIC_STRAIGHTBOX);
  Memo->SendScintilla(QsciScintilla::SCI_INDICSETFORE, kSearchIndicator, kSearchColour);
  Memo->SendScintilla(QsciScintilla::SCI_INDICSETALPHA, kSearchIndicator, 255L);
  Memo->SendScintilla(QsciScintilla::SCI_INDICSETOUTLINEALPHA, kSearchIndicator, 255L);
  Memo->SendScintilla(QsciScintilla::SCI_INDICSETUNDER, kSearchIndicator, 1L);
  ApplyMemoFont();
  connect(Memo, &QsciScintilla::SCN_UPDATEUI, this, [this] { HighlightMatches(); });

  m_xml = new QsciLexerXML(this);
  m_json = new QsciLexerJSON(this);
  for (QsciLexer* lexer : {static_cast<QsciLexer*>(m_xml), static_cast<QsciLexer*>(m_json)}) {
    lexer->setDefaultFont(memoFont());
    lexer->setFont(memoFont());
  }

  auto command = [this](const char* name, QStyle::StandardPixmap icon, const QString& caption, const QString& hint,
                        QKeySequence key, std::function<void()> run) {
    TCommand c;
    c.name = name;
    c.icon = style()->standardIcon(icon);
    c.caption = caption;
    c.hint = hint;
    c.key = key;
    c.run = std::move(run);
    return c;
  };
  std::vector<TCommand> all;
  all.push_back(command("tbCopy", QStyle::SP_FileDialogContentsView, QStringLiteral("Скопировать"),
                        QStringLiteral("Выделить и скопировать всё"), {}, [this] { tbCopyClick(); }));
  all.push_back(command("tbSave", QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить"),
                        QStringLiteral("Сохранить в файл (Ctrl+S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
                        [this] { tbSaveClick(); }));
  all.push_back(command("tbFind", QStyle::SP_FileDialogDetailedView, QStringLiteral("Поиск"),
                        QStringLiteral("Поиск (Ctrl+F)"), QKeySequence(Qt::CTRL | Qt::Key_F),
                        [this] { StartSearch(); }));
  all.push_back(command("tbXML", QStyle::SP_FileDialogListView, QStringLiteral("Форматировать XML"),
                        QStringLiteral("Форматировать XML (Ctrl+1)"), QKeySequence(Qt::CTRL | Qt::Key_1),
                        [this] { tbXMLClick(); }));
  all.push_back(command("tbJSON", QStyle::SP_FileDialogInfoView, QStringLiteral("Форматировать JSON"),
                        QStringLiteral("Форматировать JSON (Ctrl+2)"), QKeySequence(Qt::CTRL | Qt::Key_2),
                        [this] { tbJSONClick(); }));
  // Enter never edits the read-only text: it closes, as Esc does.
  all.push_back(command("tbClose", QStyle::SP_DialogCloseButton, QStringLiteral("Закрыть"), QStringLiteral("Закрыть"),
                        QKeySequence(Qt::Key_Return), [this] { close(); }));
  all.back().moreKeys = {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)};
  all.push_back(command("actFindNext", QStyle::SP_ArrowDown, QStringLiteral("Найти далее"), QString(),
                        QKeySequence(Qt::Key_F3), [this] { FindStr(false); }));
  all.push_back(command("actFindPrevious", QStyle::SP_ArrowUp, QStringLiteral("Найти назад"), QString(),
                        QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindStr(true); }));
  m_commands = new TCommandTable(this, QStringLiteral("viewer"));
  m_commands->Add(std::move(all));
  for (const char16_t* name : {u"tbCopy", u"tbSave", u"tbFind", u"tbXML", u"tbJSON", u"tbClose"})
    ToolBar->addAction(m_commands->Action(name));
}

TViewCellForm::~TViewCellForm() = default;

TCommandTable& TViewCellForm::Commands() { return *m_commands; }

void TViewCellForm::ShowCell(const QString& caption, const QString& typeDescr, const QString& text) {
  RestoreMemoProp();
  setWindowTitle(QStringLiteral("%1 (%2)").arg(caption, typeDescr));
  SetMemoText(text);
  if (!m_placed) {
    m_placed = true;
    if (const QScreen* screen = QApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  show();
  raise();
  activateWindow();
  Memo->setFocus();
}

void TViewCellForm::ShowDocument(const QString& caption, const QString& text, bool xml) {
  if (xml) {
    ShowCell(caption, QStringLiteral("XML"), text);
    tbXMLClick();
    return;
  }
  // A text of one line (a document written without breaks) is laid out; one that has its
  // lines keeps them, and the numbers as the server wrote them.
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  const bool oneLine = !text.trimmed().contains(QLatin1Char('\n'));
  ShowCell(caption, QStringLiteral("JSON"),
           !doc.isNull() && oneLine ? QString::fromUtf8(doc.toJson(QJsonDocument::Indented)) : text);
  if (!doc.isNull()) tbJSONClick();
}

void TViewCellForm::RestoreMemoProp() {
  StatusBar->clearMessage();
  m_searchStr.clear();
  m_matcher.reset();
  ++m_searchSerial;
  Memo->setLexer(nullptr);
  ApplyMemoFont();
  SetMemoText(QString());
  Memo->setWrapMode(QsciScintilla::WrapWord);
}

QString TViewCellForm::Text() const {
  const auto length = qsizetype(Memo->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  const auto* text = static_cast<const char*>(Memo->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER));
  return QString::fromUtf8(text, length);
}

void TViewCellForm::SetMemoText(const QString& text) {
  // Appended with its length, so a value holding NUL characters is shown whole.
  const QByteArray utf8 = text.toUtf8();
  Memo->setReadOnly(false);
  Memo->SendScintilla(QsciScintilla::SCI_CLEARALL);
  Memo->SendScintilla(QsciScintilla::SCI_APPENDTEXT, std::size_t(utf8.size()), utf8.constData());
  Memo->setReadOnly(true);
  Memo->SendScintilla(QsciScintilla::SCI_GOTOPOS, 0UL);
  m_painted = {};
}

void TViewCellForm::ApplyMemoFont() {
  Memo->setFont(memoFont());
  Memo->SendScintilla(QsciScintilla::SCI_STYLECLEARALL);
}

void TViewCellForm::closeEvent(QCloseEvent* e) {
  RestoreMemoProp();
  e->accept();
}

void TViewCellForm::tbCopyClick() {
  Memo->selectAll();
  Memo->copy();
}

void TViewCellForm::tbSaveClick() {
  const QString name =
      platform::ui().saveFileName(this, QString(), m_saveName, QStringLiteral("Все файлы (*.*)"), QString());
  if (name.isEmpty()) return;
  m_saveName = QFileInfo(name).fileName();
  const auto length = qsizetype(Memo->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  const auto* text = static_cast<const char*>(Memo->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER));
  // UTF-8 without a byte order mark: the system's code page here, and no character is lost.
  // The file is replaced only once the whole text is written.
  QString why;
  if (!platform::checkSaveTarget(name, why))
    return platform::showException(this, QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(name, why));
  QSaveFile file(name);
  const QByteArray bytes = withCrLf(text, length);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    platform::showException(this, QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(name, file.errorString()));
}

void TViewCellForm::tbXMLClick() {
  // A value of many megabytes takes seconds.
  const platform::CursorGuard wait;
  QString formatted;
  try {
    formatted = FormatXML(Text());
  } catch (const std::exception& e) {
    // The value stays as it is; the line under it says why.
    StatusBar->showMessage(QStringLiteral("XML не отформатирован: %1").arg(QString::fromUtf8(e.what())));
    return;
  }
  StatusBar->clearMessage();
  SetMemoText(formatted);
  Memo->setLexer(m_xml);
  Memo->setWrapMode(QsciScintilla::WrapNone);
}

void TViewCellForm::tbJSONClick() {
  Memo->setLexer(m_json);
  Memo->setWrapMode(QsciScintilla::WrapNone);
}

void TViewCellForm::StartSearch() {
  const auto entered =
      platform::ui().input(this, QStringLiteral("Tarvenix"), QStringLiteral("Строка для поиска"), m_searchStr);
  if (!entered) return;
  m_searchStr = *entered;
  m_matcher.reset();
  if (!m_searchStr.isEmpty()) m_matcher = std::make_unique<TextMatcher>(TextMatcher::Literal(m_searchStr, false));
  ++m_searchSerial;
  HighlightMatches();
  FindStr(false);
}

// Forwards from the end of the selection, backwards from its start, so that F3 and Shift+F3
// walk the matches one by one in either direction.
void TViewCellForm::FindStr(bool Back) {
  if (m_searchStr.isEmpty() || !m_matcher) return;
  const long length = Memo->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  const auto* text = static_cast<const char*>(Memo->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER));
  long start = -1, end = -1;
  if (Back) {
    const long before = Memo->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    m_matcher->ForEachUtf8(QByteArrayView(text, before), [&](qsizetype at, qsizetype size) {
      start = long(at);
      end = long(at + size);
      return true;
    });
  } else {
    const long from = Memo->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    m_matcher->ForEachUtf8(QByteArrayView(text + from, length - from), [&](qsizetype at, qsizetype size) {
      start = from + long(at);
      end = start + long(size);
      return false;
    });
  }
  if (start < 0) {
    platform::ui().beep();
    return;
  }
  // The caret goes to the end the search moved towards.
  if (Back) Memo->SendScintilla(QsciScintilla::SCI_SETSEL, end, start);
  else
    Memo->SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
}

// Fills the highlight over the matches on the lines in view; called on every update of the
// view, it works only when the lines in view or the search changed, so a value of many
// megabytes is never scanned whole for it.
void TViewCellForm::HighlightMatches() {
  const long first = Memo->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
  const long lines = Memo->SendScintilla(QsciScintilla::SCI_LINESONSCREEN) + 1;
  const long firstDoc = Memo->SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, first);
  const long lastDoc = Memo->SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, first + lines);
  const long length = Memo->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  const long from = Memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstDoc);
  long to = Memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, lastDoc + 1);
  if (to < 0) to = length;
  if (from == m_painted.from && to == m_painted.to && m_searchSerial == m_painted.search) return;
  Memo->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kSearchIndicator);
  Memo->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, length);
  m_painted = {from, to, m_searchSerial};
  if (!m_matcher || to <= from) return;
  const auto* text = static_cast<const char*>(Memo->SendScintillaPtrResult(QsciScintilla::SCI_GETCHARACTERPOINTER)) +
                     from;
  m_matcher->ForEachUtf8(QByteArrayView(text, to - from), [&](qsizetype at, qsizetype size) {
    Memo->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, from + long(at), long(size));
    return true;
  });
}
