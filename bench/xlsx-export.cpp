// xlsx-export: a held result of 1,000,000 rows of five columns (int, bigint, varchar(30),
// numeric(12,2), timestamp) exported to a workbook, against the library writing the same cells
// with the same formats in constant-memory mode in a bare loop over plain arrays made
// beforehand. Time, and the peak memory each adds to what its process held before it began.
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "catbench.h"
#include "results/excelexport.h"
#include "results/heldset.h"
#include "results/valuetext.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;
const QList<int> kTypes = {3, 20, 200, 131, 135};
const QStringList kNames = {"i", "b", "v", "n", "t"};

[[noreturn]] void fail(const char* what) { catbench::fail("xlsx-export", what); }

double oleDate(int i) { return 45292.0 + i / 86400.0; } // 2024-01-01 plus i seconds

std::unique_ptr<THeldSet> makeSet() {
  auto set = std::make_unique<THeldSet>();
  set->TypeList = kTypes;
  set->ColList = kNames;
  for (int i = 1; i <= kRows; ++i) {
    set->AppendRow();
    set->SetLast(0, db::CellRef::of(db::Value::integer(i)));
    set->SetLast(1, db::CellRef::of(db::Value::integer(qint64(i) * 1000003)));
    set->SetLast(2, db::CellRef::of(db::Value::text(QStringLiteral("name %1").arg(i))));
    set->SetLast(3, db::CellRef::of(db::Value::decimal(QString::number(i / 7.0, 'f', 2))));
    set->SetLast(4, db::CellRef::of(db::Value::dateTime(oleDate(i))));
  }
  return set;
}

qint64 statusKilobytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) fail("reading the memory figures");
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  fail("reading the memory figures");
}

// Runs work and gives "<seconds> <kilobytes added at the peak>": the peak is reset first, so
// it counts only what work adds to the data already made.
template <typename F>
void measure(F&& work) {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) fail("resetting the peak memory");
  clear.close();
  const qint64 before = statusKilobytes("VmRSS:");
  const double seconds = catbench::seconds(work);
  std::printf("%f %lld\n", seconds, statusKilobytes("VmHWM:") - before);
}

int ours(const QString& file) {
  const auto set = makeSet();
  std::vector<TExportBlock> blocks(1);
  blocks[0].Set = set.get();
  blocks[0].RowCount = set->RowCount();
  // The bare loop has its texts made, and with them the date and number formatting set up
  // (locale, time zone), before it is measured: so has this run, by one value of each kind.
  const TValueText texts;
  for (int column = 0; column < 5; ++column) texts.Text(set->Cell(0, column), kTypes[column]);
  QLocale().toDouble(QStringLiteral("1,5"));
  measure([&] { ExportToExcel(blocks, file); });
  return 0;
}

// The floor: the same cells from plain arrays, texts made beforehand, the same formats.
int bare(const QString& file) {
  const TValueText texts;
  std::vector<int> i(kRows);
  std::vector<double> b(kRows), n(kRows);
  std::vector<std::string> v(kRows), t(kRows);
  for (int r = 0; r < kRows; ++r) {
    i[r] = r + 1;
    b[r] = double(qint64(r + 1) * 1000003);
    v[r] = QStringLiteral("name %1").arg(r + 1).toStdString();
    n[r] = QString::number((r + 1) / 7.0, 'f', 2).toDouble();
    t[r] = texts.Text(db::CellRef::of(db::Value::dateTime(oleDate(r + 1))), kTypes[4]).toStdString();
  }
  const QByteArray name = QFile::encodeName(file);
  measure([&] {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(name.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    auto format = [&](const char* code) {
      lxw_format* f = workbook_add_format(book);
      if (*code) format_set_num_format(f, code);
      format_set_border(f, LXW_BORDER_THIN);
      return f;
    };
    lxw_format* header = format("");
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    lxw_format *fi = format("#,##0"), *fr = format("#,##0.00"), *ft = format("@");
    for (int j = 0; j < 5; ++j)
      worksheet_write_string(sheet, 1, lxw_col_t(j), kNames[j].toLatin1().constData(), header);
    for (int r = 0; r < kRows; ++r) {
      const lxw_row_t row = lxw_row_t(r + 2);
      worksheet_write_number(sheet, row, 0, i[r], fi);
      worksheet_write_number(sheet, row, 1, b[r], fr);
      worksheet_write_string(sheet, row, 2, v[r].c_str(), ft);
      worksheet_write_number(sheet, row, 3, n[r], fr);
      worksheet_write_string(sheet, row, 4, t[r].c_str(), ft);
    }
    for (int j = 0; j < 5; ++j) worksheet_set_column(sheet, lxw_col_t(j), lxw_col_t(j), 20, nullptr);
    if (workbook_close(book) != LXW_NO_ERROR) fail("the bare loop's workbook");
  });
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  const QString file = testenv::tempPath(QStringLiteral("export.xlsx"));
  if (argc > 1 && qstrcmp(argv[1], "--ours") == 0) return ours(file);
  if (argc > 1 && qstrcmp(argv[1], "--bare") == 0) return bare(file);
  // Each run in a process of its own, so that neither inherits the other's heap.
  auto child = [](const char* mode) {
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    if (!run.waitForFinished(-1) || run.exitCode() != 0) fail(mode);
    return run.readAllStandardOutput().trimmed().split(' ');
  };
  std::vector<double> ourTime, ourPeak, bareTime, barePeak;
  for (int r = 0; r < kRuns; ++r) {
    const QList<QByteArray> o = child("--ours"), b = child("--bare");
    ourTime.push_back(o.value(0).toDouble());
    ourPeak.push_back(o.value(1).toDouble());
    bareTime.push_back(b.value(0).toDouble());
    barePeak.push_back(b.value(1).toDouble());
  }
  catbench::report("xlsx-export", "time", catbench::median(ourTime), catbench::median(bareTime), "s");
  catbench::report("xlsx-export", "memory", catbench::median(ourPeak) / 1024, catbench::median(barePeak) / 1024, "MB");
  return 0;
}
