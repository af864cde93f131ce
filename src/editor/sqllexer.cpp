/*
 * A custom QScintilla lexer for SQL text. styleText colours whole lines into a buffer of style
 * bytes and hands them to the editor in a single call. Words are lowercased and looked up in three
 * fixed word lists, while comments, quoted texts, variables and numbers are recognised by their
 * opening characters. Each line's end state, either the depth of open block comments or the quote
 * still open, is stored as that line's state, so a later call can start at any line without
 * rescanning from the top.
 */
#include "editor/sqllexer.h"

#include <Qsci/qsciscintilla.h>
#include <QSet>

#include <algorithm>

namespace {

const char* const Keywords =
    "add all alter and any as asc authorization backup begin between break browse bulk by cascade case catch "
    "check checkpoint close clustered collate column commit committed compute constraint contains containstable "
    "continue create cross current current_date current_time current_timestamp current_user cursor database dbcc "
    "deallocate declare default delete deny desc disk distinct distributed double drop dump dynamic else encryption "
    "end errlvl escape except exec execute exists exit external fast_forward fetch file fillfactor first for "
    "foreign forward_only freetext freetexttable from full function global go goto grant group having holdlock "
    "identity_insert identitycol if in index inner insert instead intersect into is isolation join key kill last "
    "left level like lineno load local merge national next nocheck nocount nolock nonclustered not null of off "
    "offsets on open opendatasource openquery openrowset openxml option or order outer output over percent plan "
    "precision primary print prior proc procedure public raiserror read read_only readpast readtext recompile "
    "reconfigure references repeatable replication restore restrict return returns revoke right rollback rowcount "
    "rowguidcol rowlock rule save schema scroll select serializable session_user set setuser shutdown some static "
    "statistics system_user table tablock tablockx textsize then throw to top tran transaction trigger truncate try "
    "tsequal uncommitted union unique updlock update updatetext use user values varying view waitfor when where "
    "while with writetext xact_abort xlock";

const char* const DataTypes =
    "bigint binary bit char character date datetime datetime2 datetimeoffset dec decimal float geography geometry "
    "hierarchyid image int integer money nchar ntext numeric nvarchar real rowversion smalldatetime smallint "
    "smallmoney sql_variant sysname text time timestamp tinyint uniqueidentifier varbinary varchar xml";

const char* const Functions =
    "abs acos app_name ascii asin atan atn2 avg cast ceiling charindex checksum checksum_agg coalesce col_length "
    "col_name columnproperty convert cos cot count count_big cursor_status datalength dateadd datediff datename "
    "datepart day db_id db_name degrees dense_rank difference error_line error_message error_number "
    "error_procedure error_severity error_state exp floor formatmessage getdate getutcdate grouping host_id "
    "host_name ident_current ident_incr ident_seed isdate isnull isnumeric len log log10 lower ltrim max min month "
    "newid ntile nullif object_id object_name objectproperty parsename patindex pi power quotename radians rand "
    "rank replace replicate reverse round row_number rowcount_big rtrim schema_name scope_identity serverproperty "
    "sign sin soundex space sqrt square stdev stdevp str stuff substring sum suser_name suser_sname tan "
    "type_name typeproperty unicode upper user_id user_name var varp year";

// The lists separate words with exactly one space, so no empty word enters a set.
QSet<QByteArray> wordSet(const char* list) {
  QSet<QByteArray> set;
  for (const QByteArray& w : QByteArray(list).split(' ')) set.insert(w);
  return set;
}

// The sets are built on the first call. A word that appeared in more than one list would take the
// first match, in the order keyword, data type, function.
int classify(const QByteArray& lowerWord) {
  static const QSet<QByteArray> keywords = wordSet(Keywords), types = wordSet(DataTypes),
                                functions = wordSet(Functions);
  if (keywords.contains(lowerWord)) return TSynSQLSyn::Keyword;
  if (types.contains(lowerWord)) return TSynSQLSyn::DataType;
  if (functions.contains(lowerWord)) return TSynSQLSyn::Function;
  return TSynSQLSyn::Default;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// ORing 0x20 folds A–Z onto a–z, so one range test covers both cases. Bytes from 0x80 up count as
// word starts, so a UTF-8 letter stays inside its word.
bool isLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isWordStart(unsigned char c) { return isLetter(c) || c == '_' || c == '#' || c >= 0x80; }
bool isWordChar(unsigned char c) { return isWordStart(c) || isDigit(c) || c == '@' || c == '$'; }

// What a line hands to the next: the depth of open block comments, or the quote that is
// still open.
struct LineState {
  int depth = 0;
  char quote = 0; // ', " or ] while inside a quoted text
  // The depth takes the low 16 bits and the quote character the bits above. For example, depth 2
  // packs to 2, and an open [ name (quote ']', 93) packs to 93<<16.
  int pack() const { return depth | (int(quote) << 16); }
  static LineState unpack(int v) { return {v & 0xFFFF, char(v >> 16)}; }
};

} // namespace

TSynSQLSyn::TSynSQLSyn(QObject* parent) : QsciLexerCustom(parent) { setAutoIndentStyle(QsciScintilla::AiMaintain); }

QString TSynSQLSyn::description(int style) const {
  switch (style) {
  case Default: return QStringLiteral("Default");
  case Comment: return QStringLiteral("Comment");
  case Number: return QStringLiteral("Number");
  case String: return QStringLiteral("String");
  case Keyword: return QStringLiteral("Keyword");
  case DataType: return QStringLiteral("Data type");
  case Function: return QStringLiteral("Function");
  case Variable: return QStringLiteral("Variable");
  default: return {};
  }
}

QColor TSynSQLSyn::defaultColor(int style) const {
  switch (style) {
  case Comment: return QColor(0x00, 0x80, 0x80);
  case Number: return QColor(0x00, 0x80, 0x00);
  case String: return QColor(0x80, 0x00, 0x00);
  case Keyword: return QColor(0x00, 0x00, 0xFF);
  case DataType: return QColor(0x80, 0x00, 0x80);
  case Function: return QColor(0x00, 0x00, 0x80);
  default: return QColor(Qt::black);
  }
}

QFont TSynSQLSyn::defaultFont(int style) const {
  QFont f = m_font;
  f.setBold(style == Number);
  return f;
}

// These are the characters Scintilla itself treats as a word, for example when selecting by
// double-click. Bytes from 0x80 up are missing here, unlike in isWordChar.
const char* TSynSQLSyn::wordCharacters() const {
  return "_@#$0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

void TSynSQLSyn::SetEditorFont(const QFont& font) {
  m_font = font;
  for (int s = 0; s < StyleCount; ++s) setFont(defaultFont(s), s);
}

void TSynSQLSyn::SetEditorPaper(const QColor& color) {
  setDefaultPaper(color);
  // Style -1 applies the paper to every style at once.
  setPaper(color, -1);
}

void TSynSQLSyn::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (!ed) return;
  // Whole lines only, so that each line's state is known where the next one starts.
  int line = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
  start = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
  const int lastLine = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
  // A negative position, as for a line past the end, makes the range run to the end of the
  // document.
  const int next = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, lastLine + 1));
  end = next < 0 ? int(ed->SendScintilla(QsciScintilla::SCI_GETLENGTH)) : next;
  const int n = end - start;
  if (n <= 0) return;

  QByteArray text(n, Qt::Uninitialized);
  ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, start, end, text.data());
  // Anything that no rule paints, such as operators, punctuation and the text of [ ] names, stays
  // Default.
  QByteArray styles(n, char(Default));
  const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
  char* st = styles.data();

  LineState s = line > 0 ? LineState::unpack(int(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line - 1)))
                         : LineState{};
  auto paint = [&](int from, int to, int style) { std::fill(st + from, st + to, char(style)); };
  int i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    // A break inside an open comment or string takes that style, while a break inside an open [
    // name stays Default. A CR LF pair is one break: the state is stored at its LF, or at a lone
    // CR, and only then does line advance.
    if (c == '\n' || c == '\r') {
      if (s.depth > 0) st[i] = Comment;
      else if (s.quote && s.quote != ']')
        st[i] = String;
      const bool lineEnds = c == '\n' || i + 1 >= n || p[i + 1] != '\n';
      if (lineEnds) ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line++, s.pack());
      ++i;
      continue;
    }
    const unsigned char next = i + 1 < n ? p[i + 1] : 0;
    if (s.depth > 0) {
      const int w = (c == '/' && next == '*') || (c == '*' && next == '/') ? 2 : 1;
      if (w == 2) s.depth += c == '/' ? 1 : -1;
      paint(i, i + w, Comment);
      i += w;
    } else if (s.quote) {
      const bool name = s.quote == ']';
      int w = 1;
      // A doubled closing character is consumed as one unit, so 'it''s' stays one string and
      // [a]]b] one name.
      if (c == uchar(s.quote)) {
        if (next == c) w = 2; // a doubled quote stays inside the text
        else
          s.quote = 0;
      }
      paint(i, i + w, name ? Default : String);
      i += w;
    } else if (c == '-' && next == '-') {
      int j = i;
      while (j < n && p[j] != '\n' && p[j] != '\r') ++j;
      paint(i, j, Comment);
      i = j;
    } else if (c == '/' && next == '*') {
      s.depth = 1;
      paint(i, i + 2, Comment);
      i += 2;
    } else if (c == '\'' || c == '"' || ((c == 'N' || c == 'n') && next == '\'')) {
      const int w = c == '\'' || c == '"' ? 1 : 2;
      s.quote = char(c == '"' ? '"' : '\'');
      paint(i, i + w, String);
      i += w;
    } else if (c == '[') {
      s.quote = ']';
      ++i;
    } else if (c == '@') {
      int j = i + 1;
      while (j < n && isWordChar(p[j])) ++j;
      paint(i, j, Variable);
      i = j;
    } else if (isDigit(c) || (c == '.' && isDigit(next))) {
      int j = i;
      if (c == '0' && (next | 0x20) == 'x') {
        j += 2;
        while (j < n && (isDigit(p[j]) || (((p[j] | 0x20) >= 'a' && (p[j] | 0x20) <= 'f')))) ++j;
      } else {
        while (j < n && (isDigit(p[j]) || p[j] == '.')) ++j;
        if (j < n && (p[j] | 0x20) == 'e') {
          int k = j + 1;
          if (k < n && (p[k] == '+' || p[k] == '-')) ++k;
          if (k < n && isDigit(p[k])) {
            j = k;
            while (j < n && isDigit(p[j])) ++j;
          }
        }
      }
      paint(i, j, Number);
      i = j;
    } else if (isWordStart(c)) {
      int j = i;
      bool ascii = true;
      while (j < n && isWordChar(p[j])) ascii &= p[j++] < 0x80;
      // No word of the lists is longer than the buffer; a longer one is a plain name. The
      // lookup copies nothing: restyling a large text after a change at its top meets a
      // word every few characters.
      char lower[48];
      // Words holding any byte from 0x80 up are never looked up, because every list word is ASCII.
      if (ascii && j - i <= int(sizeof lower)) {
        // Only A–Z are changed, so _, #, @, $ and digits keep their bytes; SELECT becomes select
        // and matches a keyword.
        for (int k = i; k < j; ++k) lower[k - i] = char(p[k] | ((p[k] >= 'A' && p[k] <= 'Z') ? 0x20 : 0));
        paint(i, j, classify(QByteArray::fromRawData(lower, j - i)));
      }
      i = j;
    } else {
      ++i;
    }
  }
  // A range whose last line has no break, the document's final line, still records that line's
  // state.
  if (n > 0 && p[n - 1] != '\n' && p[n - 1] != '\r') ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, s.pack());

  startStyling(start);
  ed->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, n, styles.constData());
}
