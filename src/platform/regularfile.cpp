#include "platform/regularfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

QString notAFile(const QFileInfo& info) {
  if (info.isDir()) return QStringLiteral("Это папка, а не файл.");
  return QStringLiteral("Это не обычный файл (устройство, канал или сокет).");
}

QString tooLarge(qint64 size, qint64 limit) {
  const qint64 mb = limit >> 20;
  if (size < 0) return QStringLiteral("Файл слишком велик: больше %1 МБ.").arg(mb);
  return QStringLiteral("Файл слишком велик: %1 МБ (не более %2 МБ).").arg(size >> 20).arg(mb);
}

} // namespace

bool openRegularFile(QFile& file, QString& why, int extra) {
  const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::OpenMode(extra);
#ifdef Q_OS_UNIX
  // The type is judged on the opened handle, so nothing can be swapped in between; without
  // O_NONBLOCK the open itself would wait for a pipe's writer.
  const QByteArray name = QFile::encodeName(file.fileName());
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = qt_error_string(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = notAFile(QFileInfo(file.fileName()));
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    why = file.errorString();
    return false;
  }
  return true;
#else
  const QFileInfo info(file.fileName());
  if (info.exists() && !info.isFile()) {
    why = notAFile(info);
    return false;
  }
  if (!file.open(mode)) {
    why = file.errorString();
    return false;
  }
  return true;
#endif
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit, QString& why) {
  QFile file(path);
  if (!openRegularFile(file, why)) return std::nullopt;
  if (file.size() > limit) {
    why = tooLarge(file.size(), limit);
    return std::nullopt;
  }
  // Read to the end, not to the size the file had: one byte beyond the limit tells a file
  // that grew past it.
  QByteArray bytes;
  bytes.reserve(qsizetype(file.size()) + 1);
  constexpr qint64 kChunk = 1 << 20;
  for (;;) {
    const qsizetype at = bytes.size();
    const qint64 want = qMin(kChunk, limit + 1 - at);
    bytes.resize(at + qsizetype(want));
    const qint64 got = file.read(bytes.data() + at, want);
    if (got < 0) {
      why = file.errorString();
      return std::nullopt;
    }
    bytes.resize(at + qsizetype(got));
    if (bytes.size() > limit) {
      why = tooLarge(-1, limit);
      return std::nullopt;
    }
    if (got == 0) break;
  }
  return bytes;
}

bool checkSaveTarget(const QString& path, QString& why) {
  const QFileInfo info(path); // follows a link to what it names
  if (!info.exists() || info.isFile()) return true;
  why = notAFile(info);
  return false;
}

} // namespace platform
