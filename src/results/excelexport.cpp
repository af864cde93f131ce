#include "results/excelexport.h"

#include <QFile>
#include <QLocale>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/regularfile.h"
#include "results/heldset.h"
#include "results/valuetext.h"

namespace {

constexpr int kInt = 3, kReal = 5, kText = 8, kBool = 11;
// What one cell of the file holds at most; a longer text would make the reader refuse the file.
constexpr qsizetype kMaxCellChars = 32767;
constexpr qint64 kMaxRows = 1048576;
// A fitted column stays readable beside its neighbours, however long its longest text.
constexpr double kMaxWidth = 100;

using Kind = db::Value::Kind;

// The width, in the reader's character units, that a text of this many characters needs; bold
// characters are wider.
double WidthOf(qsizetype chars, bool bold) { return double(chars) * (bold ? 1.1 : 1.0) + 1; }

int GroupedDigits(double magnitude) {
  int digits = magnitude < 10 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
  return digits + (digits - 1) / 3;
}

// The length of a number as the formats "#,##0" and "#,##0.00" show it.
qsizetype NumberChars(double v, bool decimals) {
  const double shown = decimals ? std::round(std::fabs(v) * 100) / 100 : std::round(std::fabs(v));
  return GroupedDigits(shown) + (decimals ? 3 : 0) + (v < 0 && shown != 0 ? 1 : 0);
}

void ToUtf8(QStringView s, std::string& out) {
  out.clear();
  for (QChar c : s) {
    if (c.unicode() >= 0x80 || c.unicode() == 0) {
      // The library takes a C string: a NUL would end the text early, so it is left out.
      QString copy = s.toString();
      copy.remove(QChar(0));
      const QByteArray bytes = copy.toUtf8();
      out.assign(bytes.constData(), size_t(bytes.size()));
      return;
    }
    out.push_back(char(c.unicode()));
  }
}

// A number written as text: the exact numbers' own form first, then the user's.
bool ParseNumber(QStringView text, double& v) {
  bool ok = false;
  v = text.trimmed().toDouble(&ok);
  if (!ok) v = QLocale().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(v);
}

class TSheet {
public:
  explicit TSheet(const QString& fileName) : m_fileName(fileName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The library writes the file in place: a pipe there would hold the export for good, a
    // device would lose the workbook.
    QString why;
    if (!platform::checkSaveTarget(fileName, why))
      throw TExportError(QStringLiteral("Не удалось создать книгу %1: %2").arg(fileName, why).toStdString());
    const QByteArray name = QFile::encodeName(fileName);
    m_book = workbook_new_opt(name.constData(), &options);
    if (m_book) m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_sheet) {
      Close();
      throw TExportError(QStringLiteral("Не удалось создать книгу %1").arg(fileName).toStdString());
    }
    auto format = [this](const char* code, bool border) {
      lxw_format* f = workbook_add_format(m_book);
      if (code && *code) format_set_num_format(f, code);
      if (border) format_set_border(f, LXW_BORDER_THIN);
      return f;
    };
    m_header = format(nullptr, true);
    format_set_bold(m_header);
    format_set_align(m_header, LXW_ALIGN_CENTER);
    m_memo = format("@", false);
    m_error = format("@", false);
    format_set_font_color(m_error, LXW_COLOR_RED);
    for (int kind : {kInt, kReal, kText, kBool})
      m_data[FormatSlot(kind)] = format(ExcelNumberFormat(kind).toLatin1().constData(), true);
  }
  ~TSheet() {
    try {
      Close();
    } catch (const std::exception&) {
    }
  }

  lxw_format* Header() const { return m_header; }
  lxw_format* Memo(bool error) const { return error ? m_error : m_memo; }
  lxw_format* Data(int kind) const { return m_data[FormatSlot(kind)]; }

  // The 0-based sheet row of the 1-based row R; a sheet has only so many.
  lxw_row_t Row(qint64 R) const {
    if (R > kMaxRows) throw TExportError(QStringLiteral("Лист вмещает не более %1 строк.").arg(kMaxRows).toStdString());
    return lxw_row_t(R - 1);
  }

  void String(qint64 R, int col, QStringView text, lxw_format* format, bool bold = false) {
    QStringView kept = text;
    if (kept.size() > kMaxCellChars) {
      kept = kept.left(kMaxCellChars);
      if (kept.back().isHighSurrogate()) kept.chop(1);
    }
    ToUtf8(kept, m_utf8);
    Check(worksheet_write_string(m_sheet, Row(R), lxw_col_t(col), m_utf8.c_str(), format));
    if (kept.size() < text.size()) {
      const QByteArray note =
          QStringLiteral("Значение обрезано: в ячейке %1 знаков из %2.").arg(kept.size()).arg(text.size()).toUtf8();
      Check(worksheet_write_comment(m_sheet, Row(R), lxw_col_t(col), note.constData()));
    }
    Note(col, WidthOf(kept.size(), bold));
  }
  void Number(qint64 R, int col, double v, lxw_format* format, bool decimals) {
    Check(worksheet_write_number(m_sheet, Row(R), lxw_col_t(col), v, format));
    Note(col, WidthOf(NumberChars(v, decimals), false));
  }
  void Boolean(qint64 R, int col, bool v, lxw_format* format) {
    Check(worksheet_write_boolean(m_sheet, Row(R), lxw_col_t(col), v, format));
    Note(col, WidthOf(v ? 4 : 5, false));
  }
  void Blank(qint64 R, int col, lxw_format* format) {
    Check(worksheet_write_blank(m_sheet, Row(R), lxw_col_t(col), format));
  }

  // The columns of a block just written fit everything their cells hold so far, as fitting the
  // entire columns at that moment would.
  void Fit(int columns) {
    if (m_fitted.size() < size_t(columns)) m_fitted.resize(size_t(columns), 0);
    for (int j = 0; j < columns; ++j) m_fitted[size_t(j)] = j < int(m_seen.size()) ? m_seen[size_t(j)] : 0;
  }

  // Writes the file; throws when it cannot be written.
  void Close() {
    if (!m_book) return;
    lxw_workbook* book = std::exchange(m_book, nullptr);
    if (m_sheet)
      for (size_t j = 0; j < m_fitted.size(); ++j)
        if (m_fitted[j] > 0)
          worksheet_set_column(m_sheet, lxw_col_t(j), lxw_col_t(j), std::min(m_fitted[j], kMaxWidth), nullptr);
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR && !std::uncaught_exceptions())
      throw TExportError(QStringLiteral("Не удалось записать файл %1: %2")
                             .arg(m_fileName, QString::fromUtf8(lxw_strerror(e)))
                             .toStdString());
  }

private:
  static int FormatSlot(int kind) { return kind == kInt ? 0 : kind == kReal ? 1 : kind == kBool ? 3 : 2; }
  void Note(int col, double width) {
    if (m_seen.size() <= size_t(col)) m_seen.resize(size_t(col) + 1, 0);
    m_seen[size_t(col)] = std::max(m_seen[size_t(col)], width);
  }
  static void Check(lxw_error e) {
    if (e != LXW_NO_ERROR)
      throw TExportError(
          QStringLiteral("Ошибка записи книги: %1").arg(QString::fromUtf8(lxw_strerror(e))).toStdString());
  }

  QString m_fileName;
  lxw_workbook* m_book = nullptr;
  lxw_worksheet* m_sheet = nullptr;
  lxw_format* m_header = nullptr;
  lxw_format* m_memo = nullptr;
  lxw_format* m_error = nullptr;
  lxw_format* m_data[4] = {};
  std::vector<double> m_seen, m_fitted;
  std::string m_utf8;
};

// A double holds every integer up to 2^53 exactly; beyond, the digits are the value.
constexpr qint64 kExactInDouble = qint64(1) << 53;

// Writes one cell of a grid converted to its column's kind; a value that is not of the kind
// (a null among them) leaves the cell empty. A number the column's kind cannot hold (a 64-bit
// integer where the driver declared 32 bits) is written as the number it is while a double
// holds it exactly, else as its text: the export of valid data never fails for a value.
void WriteCell(TSheet& sheet, const TValueText& texts, const THeldSet& set, int kind, qint64 R, int column,
               qsizetype held) {
  const db::CellRef cell = set.Cell(held, column);
  lxw_format* format = sheet.Data(kind);
  double v = 0;
  switch (kind) {
  case kInt:
  case kReal: {
    // Whether v is the value itself: integers beyond 2^53 are not, nor are the texts of
    // such integers in an integer column.
    bool ok = true, exact = true;
    auto integer = [&](qint64 i) {
      v = double(i);
      exact = i <= kExactInDouble && i >= -kExactInDouble;
    };
    switch (cell.kind) {
    case Kind::Integer: integer(cell.integer); break;
    case Kind::Boolean: v = cell.integer ? 1 : 0; break;
    case Kind::Real:
      v = cell.real;
      ok = std::isfinite(v);
      break;
    case Kind::DateTime:
      v = cell.real;
      ok = kind == kReal;
      break;
    case Kind::Decimal:
    case Kind::Text: {
      const qint64 i = cell.text.trimmed().toLongLong(&ok);
      if (ok && kind == kInt) integer(i);
      else if ((ok = ParseNumber(cell.text, v)) && kind == kInt) {
        v = std::round(v);
        exact = std::fabs(v) <= double(kExactInDouble);
      }
      break;
    }
    default: ok = false;
    }
    if (!ok) break;
    if (!exact) {
      const QString digits = cell.kind == Kind::Integer ? QString::number(cell.integer)
                                                        : cell.text.trimmed().toString();
      sheet.String(R, column, digits, sheet.Data(kText));
      return;
    }
    if (kind == kInt) v = std::round(v);
    sheet.Number(R, column, v, format, kind == kReal);
    return;
  }
  case kBool: {
    bool b = false, ok = true;
    switch (cell.kind) {
    case Kind::Boolean:
    case Kind::Integer: b = cell.integer != 0; break;
    case Kind::Real: b = cell.real != 0; break;
    case Kind::Text: {
      const QStringView t = cell.text.trimmed();
      if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) b = true;
      else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        b = false;
      else if ((ok = ParseNumber(t, v)))
        b = v != 0;
      break;
    }
    default: ok = false;
    }
    if (!ok) break;
    sheet.Boolean(R, column, b, format);
    return;
  }
  default:
    if (cell.kind == Kind::Null) break;
    if (cell.kind == Kind::Text) sheet.String(R, column, cell.text, format);
    else
      sheet.String(R, column, texts.Text(cell, set.TypeList.value(column)), format);
    return;
  }
  sheet.Blank(R, column, format);
}

void WriteGrid(TSheet& sheet, const TValueText& texts, const TExportBlock& block, qint64& R) {
  const THeldSet& set = *block.Set;
  const int C = set.ColCount();
  std::vector<int> kinds(static_cast<size_t>(C), 0);
  for (int j = 0; j < C; ++j) kinds[size_t(j)] = ExcelValueKind(set.TypeList.value(j));
  ++R; // the header
  for (int j = 0; j < C; ++j) sheet.String(R, j, set.ColList.value(j), sheet.Header(), true);
  for (qsizetype n = 0; n < block.RowCount; ++n) {
    ++R;
    const qsizetype held = block.Row ? block.Row(n) : n;
    for (int j = 0; j < C; ++j) WriteCell(sheet, texts, set, kinds[size_t(j)], R, j, held);
  }
  sheet.Fit(C);
}

} // namespace

int ExcelValueKind(int fieldType) {
  switch (fieldType) {
  case 2:
  case 3:
  case 16:
  case 17:
  case 18:
  case 19: return kInt;
  case 4:
  case 5:
  case 6:
  case 14:
  case 20:
  case 21:
  case 131: return kReal;
  case 11: return kBool;
  default: return kText;
  }
}

QString ExcelNumberFormat(int kind) {
  switch (kind) {
  case kInt: return QStringLiteral("#,##0");
  case kReal: return QStringLiteral("#,##0.00");
  case kText: return QStringLiteral("@");
  default: return QString();
  }
}

void ExportToExcel(const std::vector<TExportBlock>& blocks, const QString& fileName) {
  TSheet sheet(fileName);
  const TValueText texts;
  qint64 R = 1; // row 1 stays empty
  std::exception_ptr failure;
  try {
    for (const TExportBlock& block : blocks) {
      if (block.Set) WriteGrid(sheet, texts, block, R);
      else
        for (const QString& line : block.Lines) sheet.String(++R, 0, line, sheet.Memo(block.Error));
      ++R;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // What was written before a failure is kept: the file is written either way.
  if (!failure) {
    sheet.Close();
    return;
  }
  try {
    sheet.Close();
  } catch (const std::exception&) {
  }
  std::rethrow_exception(failure);
}
