/*
 * Editor text helpers that work on plain strings and bytes: a short description from a text's
 * first lines, the CREATE line to turn into ALTER, a caret-line colour derived from the
 * background, -- line commenting, per-server statements and completion names, and the name a text
 * ends with. Lines reach the functions through a LineReader callback, and comment detection
 * through a predicate the caller passes.
 */
#include "editor/edittext.h"

#include <QRegularExpression>

#include <algorithm>

#include "common/utils.h"

namespace {

// Returns s.size() when the line is empty or all blank.
qsizetype firstNonBlank(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && IsBlankChar(s[i])) ++i;
  return i;
}

} // namespace

// Keeps at most six right-trimmed lines joined with CRLF; blank lines are skipped only before the
// first text, so later blank lines count toward the six. Lines "", "  ", "a", "", "b" give
// "a\r\n\r\nb".
QString FormDescr(int lineCount, const LineReader& line) {
  QString result;
  int appended = 0;
  for (int i = 0; i < lineCount && appended < 6; ++i) {
    const QString text = trimmedRight(line(i)).toString();
    if (result.isEmpty() && text.isEmpty()) continue;
    result += text + QLatin1String("\r\n");
    ++appended;
  }
  result = trimmedRight(result).toString();
  return result.isEmpty() ? QStringLiteral("<Пусто>") : result;
}

// Looks only at the first line that starts, after blanks, with create in any case and whose start
// isComment does not mark. It returns that line's index and column, or an empty position when
// there is no such line or when it already reads OR ALTER or OR REPLACE.
CreatePosition FindCreateToAlter(int lineCount, const LineReader& line,
                                 const std::function<bool(int, int)>& isComment) {
  static const QLatin1String create("create");
  for (int i = 0; i < lineCount; ++i) {
    const QString text = line(i);
    const qsizetype start = firstNonBlank(text);
    if (QStringView(text).mid(start, 6).compare(create, Qt::CaseInsensitive) != 0) continue;
    // Blanks cannot spell the word, so its first occurrence is where the line's text starts.
    if (isComment(i, int(start))) continue;
    // CREATE OR ALTER and CREATE OR REPLACE already replace what exists; "alter or alter"
    // would not run at all.
    static const QRegularExpression replacing(QStringLiteral("^\\s+or\\s+(alter|replace)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (replacing.match(QStringView(text).mid(start + 6)).hasMatch()) return {};
    return {i, int(start)};
  }
  return {};
}

namespace {

// Hue, luminance and saturation on the 0..240 scale of the classic colour dialogs, with
// their integer rounding, so that a background gives the same line colour everywhere.
constexpr int HlsMax = 240;
constexpr int RgbMax = 255;

struct Hls {
  int h, l, s;
};

// Greys keep saturation 0 and hue 160; each division adds half the divisor so that it rounds.
// White gives L = (510*240+255)/510 = 240.
Hls toHls(int r, int g, int b) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hls c{HlsMax * 2 / 3, ((mx + mn) * HlsMax + RgbMax) / (2 * RgbMax), 0};
  if (mx == mn) return c;
  const int sum = mx + mn, diff = mx - mn;
  c.s = c.l <= HlsMax / 2 ? (diff * HlsMax + sum / 2) / sum
                          : (diff * HlsMax + (2 * RgbMax - sum) / 2) / (2 * RgbMax - sum);
  auto delta = [&](int v) { return ((mx - v) * (HlsMax / 6) + diff / 2) / diff; };
  const int rd = delta(r), gd = delta(g), bd = delta(b);
  if (r == mx) c.h = bd - gd;
  else if (g == mx)
    c.h = HlsMax / 3 + rd - bd;
  else
    c.h = 2 * HlsMax / 3 + gd - rd;
  if (c.h < 0) c.h += HlsMax;
  if (c.h > HlsMax) c.h -= HlsMax;
  return c;
}

// Ramps from n1 to n2 over the first sixth, holds n2 up to half, and ramps back over the next
// sixth; hue is wrapped only once.
int hueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += HlsMax;
  if (hue > HlsMax) hue -= HlsMax;
  if (hue < HlsMax / 6) return n1 + ((n2 - n1) * hue + HlsMax / 12) / (HlsMax / 6);
  if (hue < HlsMax / 2) return n2;
  if (hue < HlsMax * 2 / 3) return n1 + ((n2 - n1) * (HlsMax * 2 / 3 - hue) + HlsMax / 12) / (HlsMax / 6);
  return n1;
}

QColor fromHls(const Hls& c) {
  if (c.s == 0) {
    const int v = c.l * RgbMax / HlsMax;
    return QColor(v, v, v);
  }
  const int m2 = c.l <= HlsMax / 2 ? (c.l * (HlsMax + c.s) + HlsMax / 2) / HlsMax
                                   : c.l + c.s - (c.l * c.s + HlsMax / 2) / HlsMax;
  const int m1 = 2 * c.l - m2;
  auto channel = [&](int hue) { return std::clamp((hueToRgb(m1, m2, hue) * RgbMax + HlsMax / 2) / HlsMax, 0, 255); };
  return QColor(channel(c.h + HlsMax / 3), channel(c.h), channel(c.h - HlsMax / 3));
}

} // namespace

QColor ActiveLineColor(const QColor& background) {
  if (background.rgb() == qRgb(0xFF, 0xFF, 0x80)) return QColor(0xEB, 0xEB, 0x00);
  Hls c = toHls(background.red(), background.green(), background.blue());
  // A background too dark to be darkened further gets a lighter line instead, so the
  // caret line stays visible.
  c.l = c.l >= 30 ? c.l - 30 : c.l + 30;
  // White: L 240 becomes 210 with saturation 0, so each channel is 210*255/240 = 223.
  return fromHls(c);
}

// Splits on \n, \r or \r\n and copies each terminator unchanged. Commenting puts -- before
// non-empty lines only; uncommenting strips -- only at column 0, so indented comments stay.
// "a\r\n\r\nb" becomes "--a\r\n\r\n--b".
QByteArray CommentLines(const QByteArray& block, bool comment) {
  QByteArray out;
  out.reserve(comment ? block.size() + block.size() / 8 + 16 : block.size());
  const char* p = block.constData();
  const char* end = p + block.size();
  while (p < end) {
    const char* eol = p;
    while (eol < end && *eol != '\n' && *eol != '\r') ++eol;
    const char* next = eol;
    if (next < end && *next == '\r') ++next;
    if (next < end && *next == '\n' && (next == eol || next[-1] == '\r')) ++next;
    if (comment) {
      if (eol > p) out.append("--", 2);
      out.append(p, next - p);
    } else if (eol - p >= 2 && p[0] == '-' && p[1] == '-') {
      out.append(p + 2, next - p - 2);
    } else {
      out.append(p, next - p);
    }
    p = next;
  }
  return out;
}

// which selects the statement: 0 the columns, 1 a row count, 2 the first 100 rows. PostgreSQL and
// SQLite supply their own 0 and 2; their 1, and every SQL Server case, use the second switch.
QString SelectionStatement(ServerKind server, int which, const QString& name) {
  switch (server) {
  case ServerKind::SqlServer: break;
  case ServerKind::PostgreSQL:
    if (which == 0)
      return QStringLiteral(
                 "select a.attname as column_name, format_type(a.atttypid, a.atttypmod) as type, "
                 "not a.attnotnull as nullable from pg_attribute a where a.attrelid = '") +
             name + QStringLiteral("'::regclass and a.attnum > 0 and not a.attisdropped order by a.attnum");
    if (which == 2) return QStringLiteral("select * from ") + name + QStringLiteral(" limit 100");
    break;
  case ServerKind::SQLite:
    if (which == 0) return QStringLiteral("select * from pragma_table_info('") + name + QStringLiteral("')");
    if (which == 2) return QStringLiteral("select * from ") + name + QStringLiteral(" limit 100");
    break;
  }
  switch (which) {
  case 0: return QStringLiteral("sp_help '") + name + QLatin1Char('\'');
  case 1: return QStringLiteral("select count(*) from ") + name;
  default: return QStringLiteral("select top 100 * from ") + name;
  }
}

// Breaks are ASCII up to '/', ':' to '?', '[' to '^', backtick, '{' to '~', and §, ° and ´; '@',
// '_', digits, letters and other non-ASCII characters count as word characters.
bool IsWordBreak(QChar c) {
  const char16_t u = c.unicode();
  return u <= 47 || (u >= 58 && u <= 63) || (u >= 91 && u <= 94) || u == 96 || (u >= 123 && u <= 126) || u == 167 ||
         u == 176 || u == 180;
}

// "select dbo.Orders" gives "Orders"; a text that ends in a break gives an empty string.
QString TrailingName(const QString& text) {
  qsizetype start = text.size();
  while (start > 0 && !IsWordBreak(text[start - 1])) --start;
  return text.mid(start);
}

namespace {

// A name as the server reads it bare, else in the dialect's quotes.
QString quotedIfNeeded(ServerKind server, const QString& name) {
  // Bare only for a non-empty ASCII name of letters, digits and '_' that does not start with a
  // digit, and with no upper case on PostgreSQL. Otherwise it is quoted with inner quotes doubled,
  // so PostgreSQL Orders is quoted.
  bool bare = !name.isEmpty() && !name[0].isDigit();
  for (QChar c : name) {
    const bool lower = c.isLetter() && (server != ServerKind::PostgreSQL || !c.isUpper());
    bare = bare && c.unicode() < 128 && (lower || c.isDigit() || c == QLatin1Char('_'));
  }
  if (bare) return name;
  QString quoted = name;
  return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

// On SQL Server, dbo tables and dbo non-functions stay bare, other tables become [owner].[name],
// and the rest become owner.name. On other servers the owner is dropped when it is empty or the
// default schema, and each part is quoted only as needed.
QString CompletionName(ServerKind server, const QString& owner, const QString& name, bool table, bool function) {
  if (server == ServerKind::SqlServer) {
    if (table) return owner == QLatin1String("dbo") ? name : QStringLiteral("[%1].[%2]").arg(owner, name);
    return owner == QLatin1String("dbo") && !function ? name : owner + QLatin1Char('.') + name;
  }
  const QLatin1String defaultSchema(server == ServerKind::PostgreSQL ? "public" : "main");
  const QString bareName = quotedIfNeeded(server, name);
  return owner == defaultSchema || owner.isEmpty() ? bareName
                                                   : quotedIfNeeded(server, owner) + QLatin1Char('.') + bareName;
}

TopRowsTemplate TopRowsStatement(ServerKind server) {
  // Two spaces follow from, with no table name between them.
  if (server == ServerKind::SqlServer) return {QStringLiteral("select top 1000 * from  order by 1 desc"), 16};
  return {QStringLiteral("select * from  order by 1 desc limit 1000"), 27};
}
