#include "compare/sourcefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalogue/prcinfo.h"
#include "compare/sourcelines.h"

namespace sourcefolder {
namespace {

// File systems allow 255 bytes (or UTF-16 units) a name; this leaves room for the suffix.
constexpr qsizetype kLongestName = 200;
constexpr const char* kTempSuffix = ".tarvenix-new";

void AppendEscaped(QString& out, QChar c) {
  for (const char byte : QString(c).toUtf8())
    out += QStringLiteral("%%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
}

// Names are mostly of these: nothing to escape, and the same name in any file system.
bool Plain(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u == '#' || u == '@' || u == '-';
}

bool AllPlain(const QString& text) { return std::all_of(text.begin(), text.end(), Plain); }

bool IsDevice(const QString& part) {
  static const QStringList devices = [] {
    QStringList s{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (int n = 0; n <= 9; ++n) s << QStringLiteral("COM%1").arg(n) << QStringLiteral("LPT%1").arg(n);
    return s;
  }();
  return (part.size() == 3 || part.size() == 4) && devices.contains(part, Qt::CaseInsensitive);
}

QString EscapedPart(const QString& part, bool first) {
  static const QString reserved = QStringLiteral("./\\:*?\"<>|%~");
  QString out;
  if (!part.isEmpty() && AllPlain(part)) {
    out = part;
  } else {
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
      const QChar c = part[i];
      const bool edge = (i == 0 || i == part.size() - 1) && c.isSpace();
      // Halves of a pair stay together; a lone half has no UTF-8 form and is escaped.
      if (c.isHighSurrogate() && i + 1 < part.size() && part[i + 1].isLowSurrogate()) {
        out += c;
        out += part[++i];
        continue;
      }
      if (edge || c.unicode() < 0x20 || c.unicode() == 0x7F || reserved.contains(c) || c.isSurrogate())
        AppendEscaped(out, c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
      else
        out += c;
    }
  }
  // Windows keeps these names for devices, whatever follows the first point.
  if (first && IsDevice(out)) {
    const QChar last = out.back();
    out.chop(1);
    AppendEscaped(out, last);
  }
  if (out.isEmpty()) out = QStringLiteral("%00");
  return out;
}

QString Suffix(const TPrcInfo& e) {
  const QByteArray sum = QCryptographicHash::hash(e.GetKey().toUtf8(), QCryptographicHash::Sha1).toHex();
  return QStringLiteral("~") + QString::fromLatin1(sum.left(8));
}

QString Folded(const QString& fileName) {
  // ASCII has one form and folds to lower case.
  bool ascii = true;
  for (const QChar c : fileName) ascii = ascii && c.unicode() < 0x80;
  return ascii ? fileName.toLower() : fileName.normalized(QString::NormalizationForm_C).toCaseFolded();
}

qsizetype Utf8Size(const QString& text) {
  qsizetype size = 0;
  for (const QChar c : text) size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
  return size;
}

namespace fs = std::filesystem;

fs::path PathOf(const QString& name) { return fs::path(name.toStdU16String()); }

QString Reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

// What is at a path, the path itself (a link is not followed).
struct TStatus {
  enum Kind { Missing, Regular, Link, Other } kind = Missing;
  qint64 size = 0;
};

TStatus StatusOf(const QString& path) {
#if __has_include(<unistd.h>)
  // One call where the system has it: thousands of files are looked at in a run.
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  if (S_ISREG(st.st_mode)) return {TStatus::Regular, qint64(st.st_size)};
  return {S_ISLNK(st.st_mode) ? TStatus::Link : TStatus::Other, 0};
#else
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(PathOf(path), ec);
  if (ec || !fs::exists(status)) return {};
  if (fs::is_regular_file(status)) return {TStatus::Regular, qint64(fs::file_size(PathOf(path), ec))};
  return {fs::is_symlink(status) ? TStatus::Link : TStatus::Other, 0};
#endif
}

// Whether the file holds exactly bytes; a file that is not a regular one never does.
bool Holds(const QString& path, const TStatus& status, const QByteArray& bytes) {
  if (status.kind != TStatus::Regular || status.size != bytes.size()) return false;
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

// Where a file is written before it takes its name: hidden, and no .sql file.
QString TempName(const QString& name) { return QLatin1Char('.') + name + QLatin1String(kTempSuffix); }

#ifdef O_TMPFILE
// Linux: the bytes go into a file without a name, which then takes the object's name in one
// step, the same cost as writing the file in place; false when that cannot be done here (no
// /proc, a file system without such files), and nothing was written.
bool WriteUnnamed(const QString& dir, const QString& name, const QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  auto fail = [&](int error) {
    ::close(fd);
    throw Error(
        QStringLiteral("cannot write %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(error))).toStdString());
  };
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(errno);
    done += n;
  }
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  auto link = [&](const QString& to) {
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(to).constData(), AT_SYMLINK_FOLLOW) == 0;
  };
  if (!link(dir + name)) {
    if (errno != EEXIST) {
      if (errno == ENOENT) {
        ::close(fd);
        return false;
      }
      fail(errno);
    }
    // A file of that name is there: the new one takes a name beside it and is renamed over it.
    const QString temp = dir + TempName(name);
    QFile::remove(temp);
    if (!link(temp)) fail(errno);
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dir + name).constData()) != 0) {
      const int error = errno;
      QFile::remove(temp);
      fail(error);
    }
  }
  ::close(fd);
  return true;
}
#endif

// Written beside its name and renamed over it: the old file stays whole until the new one
// replaces it. Not synced to the disk first: the writing program's own stop (a kill, a
// failure) leaves old or new files, and syncing each of thousands of small files would cost
// many times the writing; a folder under version control is written again the next run.
void Write(const QString& dir, const QString& name, const QByteArray& bytes, const TStatus& status) {
  if (status.kind == TStatus::Other)
    throw Error(QStringLiteral("cannot write %1: not a regular file").arg(name).toStdString());
#ifdef O_TMPFILE
  if (WriteUnnamed(dir, name, bytes)) return;
#endif
  const QString temp = dir + TempName(name);
  QFile::remove(temp);
  QFile file(temp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.remove();
    throw Error(QStringLiteral("cannot write %1: %2").arg(name, reason).toStdString());
  }
  file.close();
  // A link of that name is replaced itself, never followed: the source goes nowhere else.
  std::error_code ec;
  fs::rename(PathOf(temp), PathOf(dir + name), ec);
  if (ec) {
    QFile::remove(temp);
    throw Error(QStringLiteral("cannot write %1: %2").arg(name, Reason(ec)).toStdString());
  }
}

} // namespace

QString FileName(const QString& owner, const QString& name) {
  return EscapedPart(owner, true) + QLatin1Char('.') + EscapedPart(name, false) + QStringLiteral(".sql");
}

namespace {

constexpr size_t kFoldSeed = 14695981039346656037ull;
// ASCII only: an ASCII letter folds to its lower case.
size_t FoldStep(size_t h, QChar c) {
  const char16_t u = c.unicode();
  return (h ^ (u >= 'A' && u <= 'Z' ? u + 32 : u)) * 1099511628211ull;
}

// A hash of the folded file name: names that may fold alike have the same one. Folded ASCII
// letters are hashed as they go, non-ASCII names by their folded form.
size_t FoldHash(const QString& fileName) {
  size_t h = kFoldSeed;
  for (const QChar c : fileName) {
    if (c.unicode() >= 0x80) return qHash(Folded(fileName));
    h = FoldStep(h, c);
  }
  return h;
}

// The same hash for an entry, without making its file name where it is the parts as they are
// (nearly every name): a list of tens of thousands is hashed in a moment.
size_t FoldHash(const TPrcInfo& e) {
  if (e.Owner.isEmpty() || e.Name.isEmpty() || !AllPlain(e.Owner) || !AllPlain(e.Name) || IsDevice(e.Owner))
    return FoldHash(FileName(e.Owner, e.Name));
  size_t h = kFoldSeed;
  for (const QChar c : e.Owner) h = FoldStep(h, c);
  h = FoldStep(h, QLatin1Char('.'));
  for (const QChar c : e.Name) h = FoldStep(h, c);
  for (const QChar c : QStringLiteral(".sql")) h = FoldStep(h, c);
  return h;
}

} // namespace

std::vector<QString> FileNames(const std::vector<const TPrcInfo*>& entries) {
  std::vector<size_t> all(entries.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return FileNames(entries, all);
}

std::vector<QString> FileNames(const std::vector<const TPrcInfo*>& entries, const std::vector<size_t>& wanted) {
  // Names that may fold alike are found by their hashes; only those are made, folded and
  // compared.
  std::vector<size_t> hashOf(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) hashOf[i] = FoldHash(*entries[i]);
  std::vector<size_t> sorted = hashOf;
  std::sort(sorted.begin(), sorted.end());
  std::vector<size_t> twice; // hashes of more than one name, usually none
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i] == sorted[i - 1] && (twice.empty() || twice.back() != sorted[i])) twice.push_back(sorted[i]);
  auto maybeShared = [&](size_t i) { return std::binary_search(twice.begin(), twice.end(), hashOf[i]); };
  auto foldedName = [&](size_t i) { return Folded(FileName(entries[i]->Owner, entries[i]->Name)); };
  QHash<QString, int> uses;
  if (!twice.empty())
    for (size_t i = 0; i < entries.size(); ++i)
      if (maybeShared(i)) ++uses[foldedName(i)];
  std::vector<QString> names;
  names.reserve(wanted.size());
  for (const size_t i : wanted) {
    QString n = FileName(entries[i]->Owner, entries[i]->Name);
    const bool shared = maybeShared(i) && uses.value(Folded(n)) > 1;
    if (shared || Utf8Size(n) > kLongestName) {
      n.chop(4); // ".sql"
      // Cut whole characters (pairs of halves stay together) until the name fits.
      while (Utf8Size(n) > kLongestName) n.chop(n.size() > 1 && n.back().isLowSurrogate() ? 2 : 1);
      n += Suffix(*entries[i]) + QStringLiteral(".sql");
    }
    names.push_back(std::move(n));
  }
  return names;
}

Result Save(const QString& dir, const std::vector<const TPrcInfo*>& entries) {
  std::error_code ec;
  const fs::path folder = PathOf(dir);
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
    throw Error(QStringLiteral("%1 is not a folder").arg(dir).toStdString());
  if (!fs::exists(folder, ec) && (fs::create_directories(folder, ec), ec))
    throw Error(QStringLiteral("cannot make the folder %1: %2").arg(dir, Reason(ec)).toStdString());

  Result result;
  const std::vector<QString> names = FileNames(entries);
  QSet<QString> written;
  written.reserve(qsizetype(names.size()));
  const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
  for (size_t i = 0; i < entries.size(); ++i) {
    const QString path = base + names[i];
    written.insert(names[i]);
    const QByteArray bytes = TSourceLines::Utf8Of(entries[i]->Definition);
    const TStatus status = StatusOf(path);
    if (Holds(path, status, bytes)) {
      ++result.Unchanged;
      continue;
    }
    Write(base, names[i], bytes, status);
    ++result.Written;
  }

  // One pass over the folder, in no particular order: .sql files of objects no longer there,
  // and what a stopped run left half written.
  QStringList stale;
  QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString name = it.nextFileInfo().fileName();
    if (name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(kTempSuffix))) QFile::remove(base + name);
    else if (name.endsWith(QLatin1String(".sql")) && !written.contains(name))
      stale << name;
  }
  QHash<QString, QString> writtenFolded;
  if (!stale.isEmpty())
    for (const QString& name : written) writtenFolded.insert(Folded(name), name);
  for (const QString& name : stale) {
    const QString path = base + name;
    const TStatus::Kind kind = StatusOf(path).kind;
    if (kind != TStatus::Regular && kind != TStatus::Link) continue;
    // Where letter case is not told apart, an old spelling of a name is the file just
    // written.
    const auto spelling = writtenFolded.constFind(Folded(name));
    const bool same = spelling != writtenFolded.cend() &&
                      fs::equivalent(PathOf(path), PathOf(base + spelling.value()), ec);
    if (same) continue;
    if (!QFile::remove(path)) throw Error(QStringLiteral("cannot remove %1").arg(name).toStdString());
    ++result.Removed;
  }
  return result;
}

} // namespace sourcefolder
