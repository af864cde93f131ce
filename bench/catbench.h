#pragma once
// Helpers shared by the catalogue benchmarks: timing, medians, the one-line report, and a
// process environment that touches nothing of the user's.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/settings.h"

namespace catbench {

template <typename F>
double seconds(F&& work) {
  QElapsedTimer t;
  t.start();
  work();
  return double(t.nsecsElapsed()) / 1e9;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "<benchmark>: <figure>: <ours> <unit> vs <limit> <unit> = <ratio>x"
inline void report(const char* benchmark, const char* figure, double ours, double limit, const char* unit,
                   double ratio) {
  std::printf("%s: %s: %.3f %s vs %.3f %s = %.2fx\n", benchmark, figure, ours, unit, limit, unit, ratio);
  std::fflush(stdout);
}

inline void report(const char* benchmark, const char* figure, double ours, double limit, const char* unit) {
  report(benchmark, figure, ours, limit, unit, ours / limit);
}

// Runs measured in pairs, ours right after its limit: the medians of both, and as the ratio
// the median of the pairs' ratios. The machines these run on share their processors and
// disks, whose speed drifts over seconds; a pair sees the same conditions, two medians may not.
inline void reportPairs(const char* benchmark, const char* figure, const std::vector<double>& ours,
                        const std::vector<double>& limit, const char* unit, double scale = 1) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size() && i < limit.size(); ++i) ratios.push_back(ours[i] / limit[i]);
  report(benchmark, figure, median(ours) * scale, median(limit) * scale, unit, median(ratios));
}

// Settings and ODBC driver registrations in a folder of our own (the system's PostgreSQL
// registration writes a log file per process). Call before the application object exists.
inline QTemporaryDir& isolate() {
  static QTemporaryDir dir;
  platform::Settings::setDefaultFile(dir.filePath("settings.json"));
  QFile ini(dir.filePath("odbcinst.ini"));
  if (ini.open(QIODevice::WriteOnly))
    ini.write("[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n\n[SQLite3]\nDriver=libsqlite3odbc.so\n");
  qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
  qputenv("ODBCINI", QFile::encodeName(dir.filePath("odbc.ini")));
  return dir;
}

inline QString pgConnectionString(const QString& database) {
  const QByteArray port = qgetenv("TARVENIX_TEST_PG_PORT");
  return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=postgres;Pwd=")
      .arg(port.isEmpty() ? QByteArray("54329") : port, database);
}

} // namespace catbench
