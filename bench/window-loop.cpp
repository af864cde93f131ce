// window-loop: an afternoon's work, 200 times over: a new query window (Ctrl+N), a run of
// 10,000 to 50,000 rows, a sort by a header click, an export to a workbook, and the window
// closed. A closed window must leave nothing behind, so the memory the process holds levels
// off: what it holds after 200 loops is set against what it held after 100 (1.00x is flat),
// and the growth per loop of the second hundred against that of the first.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QTimer>
#include <QUrl>

#include "app/mainform.h"
#include "catbench.h"
#include "common/commands.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/fonts.h"
#include "platform/memory.h"
#include "platform/ui.h"
#include "results/resultgrid.h"
#include "results/resultpanel.h"

namespace {

constexpr int kLoops = 200;
constexpr int kRows = 50000;
const char* const kDatabase = "tvx_bench_loop";

[[noreturn]] void fail(const char* what) { catbench::fail("window-loop", what); }

double residentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) fail("reading the memory");
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  fail("reading the memory");
}

// Stands in for the desktop's spreadsheet application: the workbook is looked at and gone.
class Reader : public QObject {
  Q_OBJECT
public slots:
  void open(const QUrl& url) { QFile::remove(url.toLocalFile()); }
};

// The user closing the window: "Нет" to saving its text; any other box is a failure.
class TUser : public platform::Ui {
public:
  QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, QMessageBox::Icon,
                                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override {
    if (!buttons.testFlag(QMessageBox::No)) {
      std::fprintf(stderr, "window-loop: %s\n", qPrintable(text));
      fail("a step");
    }
    return QMessageBox::No;
  }
  std::optional<QString> input(QWidget*, const QString&, const QString&, const QString&) override { fail("a step"); }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { fail("a step"); }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    fail("a step");
  }
  bool chooseFont(QWidget*, QFont&) override { fail("a step"); }
  bool chooseColor(QWidget*, QColor&) override { fail("a step"); }
  int exec(QDialog*) override { fail("a step"); }
  void beep() override {}
};

// Lets the events of the last steps run, deferred deletions included, as the event loop
// does between a user's actions.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

void loop(TMainForm& main, int n) {
  main.Commands().Action(u"actNew")->trigger();
  TEditForm* w = main.EditForms().last();
  // Sizes vary from loop to loop, as a user's results do.
  const int rows = 10000 + int((qint64(n) * 7919) % 40001);
  w->SynEdit->setText(QStringLiteral("select * from loop_rows where id <= %1").arg(rows));
  w->Commands().Action(u"actSQLExecute")->trigger();
  while (w->IsRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  settle();
  auto* grid = qobject_cast<TResultGrid*>(w->Panel->CompList.value(0));
  if (!grid || grid->Model()->rowCount() != rows) fail("the run");
  grid->VTSortBy(1);
  w->Commands().Action(u"actExportToExcel")->trigger();
  w->close();
  settle();
  if (main.EditForms().contains(w)) fail("closing the window");
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  // What the program's start-up does.
  platform::installFontSubstitutions();
  platform::boundProcessMemory();
  catbench::pgEnsureTable(kDatabase, "loop_rows",
                          QStringLiteral("create table loop_rows as select g as id, 'name ' || g as name, "
                                         "(g / 7.0)::numeric(12,2) as amount, "
                                         "timestamp '2024-01-01' + g * interval '1 minute' as at "
                                         "from generate_series(1, %1) g; vacuum analyze loop_rows")
                              .arg(kRows));
  Reader reader;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &reader, "open");
  TUser user;
  platform::setUi(&user);
  TMainForm main;
  main.resize(1200, 800);
  main.show();
  if (!main.ConnectWith(testenv::pgConnectionString(QString::fromLatin1(kDatabase)))) fail("connect");
  settle();

  // The first loops fill what a process keeps once (fonts, the driver, caches); the count
  // starts after them.
  constexpr int kWarmUp = 5;
  for (int n = 0; n < kWarmUp; ++n) loop(main, n);
  const double start = residentMegabytes();
  double half = 0;
  for (int n = 1; n <= kLoops; ++n) {
    loop(main, kWarmUp + n);
    if (n == kLoops / 2) half = residentMegabytes();
    if (n % 20 == 0) std::fprintf(stderr, "window-loop: %d loops: %.1f MB\n", n, residentMegabytes());
  }
  const double end = residentMegabytes();
  const double firstGrowth = (half - start) * 1024 / (kLoops / 2), secondGrowth = (end - half) * 1024 / (kLoops / 2);
  catbench::report("window-loop", "growth per loop, second 100 vs first 100", secondGrowth, firstGrowth, "KB",
                   firstGrowth > 0 ? secondGrowth / firstGrowth : 0);
  catbench::report("window-loop", "memory after 200 loops vs after 100", end, half, "MB");
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  return 0;
}

#include "window-loop.moc"
