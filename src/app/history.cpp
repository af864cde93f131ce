/*
 * Connects the program to the query history. StartHistory reads the run limit from the settings,
 * writing the default there when it is absent, and starts the recorder with it.
 * ShowHistoryFailures shows the recorder's Failed messages in a warning box. PrintHistory writes
 * the runs matching the words to stdout, one tab-separated line each, fetching them a page at a
 * time.
 */
#include "app/history.h"

#include <QPointer>
#include <QWidget>

#include <climits>
#include <cstdio>

#include "history/recorder.h"
#include "history/store.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace {

// The number of runs kept when the settings hold no limit.
constexpr qint32 kDefaultLimit = 100000;
const QString kLimitName = QStringLiteral("HistoryLimit");

QString Escaped(QString text) {
  // The backslash is doubled first, so the backslashes of the escapes added after it are not
  // doubled again. Each run then stays on one line and tabs stay field separators: a tab in the
  // text prints as \t.
  return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
      .replace(QLatin1Char('\t'), QLatin1String("\\t"))
      .replace(QLatin1Char('\r'), QLatin1String("\\r"))
      .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

} // namespace

std::unique_ptr<history::Recorder> StartHistory() {
  auto& reg = platform::Settings::instance();
  qint32 limit = kDefaultLimit;
  if (const auto v = reg.readInt(platform::programKey(), kLimitName)) limit = *v;
  else
    // Written once, so that the user finds where to change it.
    reg.writeInt(platform::programKey(), kLimitName, limit);
  // A negative limit from the settings becomes 0.
  return std::make_unique<history::Recorder>(history::DefaultPath(), qMax(limit, 0));
}

void ShowHistoryFailures(history::Recorder& recorder, QWidget* parent) {
  QPointer<QWidget> owner(parent);
  QObject::connect(&recorder, &history::Recorder::Failed, parent, [owner](const QString& message) {
    platform::ui().message(owner, QStringLiteral("История запросов"), message, QMessageBox::Warning);
  });
}

int PrintHistory(const QStringList& words) {
  try {
    history::Store store(history::DefaultPath());
    history::Filter filter;
    filter.words = words.join(QLatin1Char(' '));
    constexpr int kPage = 1000;
    // The first page is asked for with before = 0. Each later page starts before the id of the
    // last run printed. A page shorter than 1000 runs is the last.
    for (qint64 before = 0;;) {
      const std::vector<history::Run> runs = store.find(filter, before, kPage, INT_MAX);
      for (const history::Run& r : runs) {
        const QStringList fields{r.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 QString::number(r.elapsedMs),
                                 Escaped(r.server),
                                 Escaped(r.database),
                                 Escaped(r.login),
                                 history::OutcomeText(r.outcome),
                                 QString::number(r.rows),
                                 QString::number(r.statementCount),
                                 Escaped(r.text)};
        const QByteArray line = fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
      }
      if (int(runs.size()) < kPage) break;
      before = runs.back().id;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvenix: history: %s\n", e.what());
    return 1;
  }
}
