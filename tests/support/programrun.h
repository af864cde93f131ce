#pragma once
// Running the real program without a display, and reading back the workbooks it writes, for
// the tests of its command line.
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include "testenv.h"

namespace programrun {

struct Result {
  int code = -1;  // -1: it crashed or did not end within the time
  QByteArray out; // as written, for outputs compared byte for byte
  QString err;
};

inline Result run(const QStringList& args, int timeoutMs = 60000) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.remove("DISPLAY");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"), args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

// A file of the test's temporary folder holding bytes; its path.
inline QString file(const QString& name, const QByteArray& bytes) {
  const QString path = testenv::tempPath(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// The cells of the workbook's first sheet as a spreadsheet reader sees them, by address
// ("B6"): "type value", red lines marked; and the number of its last row.
struct Sheet {
  QHash<QString, QString> cells;
  int maxRow = 0;
  QString at(const QString& address) const { return cells.value(address, QStringLiteral("-")); }
};

inline Sheet sheet(const QString& workbook) {
  QProcess p;
  p.start("/usr/bin/python3", {testenv::sourceDir() + "/tests/results/xlsxdump.py", workbook});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {{{"A1", "unreadable"}}, 1};
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  const QJsonObject cells = o.value("cells").toObject();
  Sheet out;
  out.maxRow = o.value("maxRow").toInt();
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    const QJsonObject c = it.value().toObject();
    out.cells.insert(it.key(), c.value("type").toString() + " " + c.value("value").toVariant().toString() +
                                   (c.value("red").toBool() ? " (red)" : ""));
  }
  return out;
}

// Column A of the first sheet, row by row, "-" for an empty row.
inline QStringList columnA(const QString& workbook) {
  const Sheet s = sheet(workbook);
  QStringList out;
  for (int r = 1; r <= s.maxRow; ++r) out << s.at(QString("A%1").arg(r));
  return out;
}

} // namespace programrun
