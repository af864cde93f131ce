#include "compare/sourcelines.h"

#include <QRegularExpression>
#include <QString>

#include <cstring>

#include "catalogue/sourcetext.h"

namespace {

// A line as blanks-insensitive comparing sees it: see TCompareOptions::IgnoreSpace.
void AppendSpaceless(QByteArray& out, QByteArrayView line) {
  bool blank = false;
  char last = 0;
  for (const char c : line) {
    if (IsBlankByte(c)) {
      blank = last != 0;
      continue;
    }
    if (blank && IsWordByte(last) && IsWordByte(c)) out.append(' ');
    blank = false;
    out.append(c);
    last = c;
  }
}

// The header with the name as the server resolves it: "create procedure x" for
// "CREATE PROC [dbo].[X]".
QByteArray CanonicalHeader(QByteArrayView line) {
  static const QString part = QStringLiteral(R"((?:\[[^\]]*\]|"[^"]*"|[^\s.(\["]+))");
  static const QRegularExpression header(
      QStringLiteral(
          R"(^\s*(create|alter)(\s+or\s+(?:replace|alter))?\s+(proc|procedure|function|view|trigger)\s+(%1)(?:\s*\.\s*(%1))?)")
          .arg(part),
      QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromUtf8(line);
  const QRegularExpressionMatch m = header.match(text);
  if (!m.hasMatch()) return line.toByteArray();
  auto bare = [](QString name) {
    if (name.size() >= 2 && (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"'))))
      name = name.mid(1, name.size() - 2);
    return name.toLower();
  };
  QString owner = bare(m.captured(4));
  QString name = bare(m.captured(5));
  if (name.isEmpty()) {
    name = owner;
    owner.clear();
  }
  static const QStringList defaultOwners{QStringLiteral("dbo"), QStringLiteral("public"), QStringLiteral("main")};
  if (defaultOwners.contains(owner)) owner.clear();
  QString kind = m.captured(3).toLower();
  if (kind == QLatin1String("proc")) kind = QStringLiteral("procedure");
  QString orClause = m.captured(2).simplified().toLower();
  QString out = m.captured(1).toLower();
  if (!orClause.isEmpty()) out += QLatin1Char(' ') + orClause;
  out += QLatin1Char(' ') + kind + QLatin1Char(' ') + (owner.isEmpty() ? name : owner + QLatin1Char('.') + name);
  return (out + text.mid(m.capturedEnd())).toUtf8();
}

bool StartsWithWord(QByteArrayView text, const char* word) {
  const qsizetype n = qsizetype(std::strlen(word));
  return text.size() >= n && QByteArrayView(text.first(n)).compare(QByteArrayView(word, n), Qt::CaseInsensitive) == 0;
}

} // namespace

TSourceLines::TSourceLines(const QByteArray& utf8, const TCompareOptions& options) : Text(utf8) {
  Cut();
  MakeKeys(options);
}

void TSourceLines::Cut() {
  const char* data = Text.constData();
  const qsizetype size = Text.size();
  for (qsizetype at = 0; at < size;) {
    const void* lf = std::memchr(data + at, '\n', size_t(size - at));
    if (!lf) {
      Lines.push_back({at, size - at, Eol::None});
      break;
    }
    const qsizetype end = static_cast<const char*>(lf) - data;
    const bool cr = end > at && data[end - 1] == '\r';
    Lines.push_back({at, end - at - (cr ? 1 : 0), cr ? Eol::CrLf : Eol::Lf});
    at = end + 1;
  }
}

int TSourceLines::HeaderLine() const {
  // The first line that starts with create (or alter) where no comment covers it.
  bool inComment = false;
  for (int i = 0; i < Count(); ++i) {
    const QByteArrayView line = LineText(i);
    qsizetype start = 0;
    while (start < line.size() && IsBlankByte(line[start])) ++start;
    const QByteArrayView rest = line.sliced(start);
    if (!inComment && (StartsWithWord(rest, "create") || StartsWithWord(rest, "alter"))) return i;
    bool quoted = false;
    for (qsizetype j = 0; j + 1 < line.size(); ++j) {
      if (inComment) {
        if (line[j] == '*' && line[j + 1] == '/') {
          inComment = false;
          ++j;
        }
        continue;
      }
      if (line[j] == '\'') quoted = !quoted;
      if (quoted) continue;
      if (line[j] == '-' && line[j + 1] == '-') break;
      if (line[j] == '/' && line[j + 1] == '*') {
        inComment = true;
        ++j;
      }
    }
  }
  return -1;
}

void TSourceLines::MakeKeys(const TCompareOptions& options) {
  const int header = options.IgnoreHeaderName ? HeaderLine() : -1;
  const bool ends = !options.IgnoreSpace && !options.IgnoreEol;
  // Keys that are not a piece of the text are gathered first and viewed afterwards, once
  // their storage no longer moves.
  struct Made {
    qsizetype start, size;
  };
  std::vector<Made> made(Lines.size(), Made{-1, 0});
  for (int i = 0; i < Count(); ++i) {
    const Line& line = Lines[size_t(i)];
    const bool own = options.IgnoreSpace || i == header || (ends && line.End == Eol::None);
    if (!own) continue;
    const qsizetype start = m_keys.size();
    QByteArray headerText;
    QByteArrayView text = LineText(i);
    if (i == header) text = headerText = CanonicalHeader(text);
    if (options.IgnoreSpace) AppendSpaceless(m_keys, text);
    else
      m_keys.append(text);
    // The last line without a line end differs from the same line with one; no line holds
    // a NUL followed by this mark.
    if (ends && line.End == Eol::None) m_keys.append("\0\x7F", 2);
    else if (ends && line.End == Eol::CrLf)
      m_keys.append('\r');
    made[size_t(i)] = {start, m_keys.size() - start};
  }
  Keys.reserve(Lines.size());
  for (int i = 0; i < Count(); ++i) {
    const Line& line = Lines[size_t(i)];
    if (made[size_t(i)].start >= 0) {
      Keys.emplace_back(m_keys.constData() + made[size_t(i)].start, made[size_t(i)].size);
    } else {
      // The line itself, with the carriage return of its end where line ends count.
      const qsizetype cr = ends && line.End == Eol::CrLf ? 1 : 0;
      Keys.emplace_back(Text.constData() + line.Start, line.Length + cr);
    }
  }
}

bool TSourceLines::LooksBinary() const {
  return std::memchr(Text.constData(), 0, size_t(std::min<qsizetype>(Text.size(), 8000))) != nullptr;
}

QByteArray TSourceLines::Utf8Of(const TSourceText& source) {
  const QByteArrayView bytes = source.canonicalBytes();
  // Only the bytes of the text's canonical forms are UTF-8 as they are; they live as long as
  // the entry.
  if (!bytes.isEmpty()) return QByteArray::fromRawData(bytes.data(), bytes.size());
  return source.toUtf8();
}

bool TSourceLines::Same(const TSourceText& a, const TSourceText& b, const TCompareOptions& options) {
  // Most pairs are alike, byte for byte, in the form both files hold them.
  if (a.sameBytes(b)) return true;
  const QByteArray left = Utf8Of(a);
  const QByteArray right = Utf8Of(b);
  if (left == right) return true;
  if (!options.Any()) return false;
  const TSourceLines x(left, options);
  const TSourceLines y(right, options);
  return x.Keys == y.Keys;
}
