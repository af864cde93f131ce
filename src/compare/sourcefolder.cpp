#include "compare/sourcefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/prcinfo.h"
#include "compare/sourcelines.h"

namespace sourcefolder {
namespace {

// File systems allow 255 bytes (or UTF-16 units) a name; this leaves room for the suffix.
constexpr qsizetype kLongestName = 200;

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
  static const QStringList devices = [] {
    QStringList s{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (int n = 0; n <= 9; ++n) s << QStringLiteral("COM%1").arg(n) << QStringLiteral("LPT%1").arg(n);
    return s;
  }();
  if (first && (out.size() == 3 || out.size() == 4) && devices.contains(out, Qt::CaseInsensitive)) {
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

// Whether the file holds exactly bytes; a file that is not a regular one never does.
bool Holds(const QString& path, const QByteArray& bytes) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(PathOf(path), ec);
  if (ec || !fs::is_regular_file(status)) return false;
  if (qint64(fs::file_size(PathOf(path), ec)) != bytes.size() || ec) return false;
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

void Write(const QString& path, const QString& name, const QByteArray& bytes) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(PathOf(path), ec);
  if (fs::is_symlink(status)) {
    // The file written replaces the link itself: a link must not send the source elsewhere.
    if (!QFile::remove(path)) throw Error(QStringLiteral("cannot replace the link %1").arg(name).toStdString());
  } else if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw Error(QStringLiteral("cannot write %1: not a regular file").arg(name).toStdString());
  }
  QSaveFile file(path);
  // Never written in place: the old file stays whole until the new one replaces it.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Error(QStringLiteral("cannot write %1: %2").arg(name, file.errorString()).toStdString());
}

} // namespace

QString FileName(const QString& owner, const QString& name) {
  return EscapedPart(owner, true) + QLatin1Char('.') + EscapedPart(name, false) + QStringLiteral(".sql");
}

std::vector<QString> FileNames(const std::vector<const TPrcInfo*>& entries) {
  std::vector<QString> names;
  names.reserve(entries.size());
  for (const TPrcInfo* e : entries) names.push_back(FileName(e->Owner, e->Name));
  // Names that may fold alike are found by a hash of their folded ASCII letters (non-ASCII
  // ones by their folded form), with no string made; only those are folded and compared.
  auto foldHash = [](const QString& name) -> size_t {
    size_t h = 14695981039346656037ull;
    for (const QChar c : name) {
      if (c.unicode() >= 0x80) return qHash(Folded(name));
      h = (h ^ QChar::toCaseFolded(c.unicode())) * 1099511628211ull;
    }
    return h;
  };
  std::vector<size_t> hashOf(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) hashOf[i] = foldHash(names[i]);
  std::vector<size_t> sorted = hashOf;
  std::sort(sorted.begin(), sorted.end());
  std::vector<size_t> twice; // hashes of more than one name, usually none
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i] == sorted[i - 1] && (twice.empty() || twice.back() != sorted[i])) twice.push_back(sorted[i]);
  auto maybeShared = [&](size_t i) { return std::binary_search(twice.begin(), twice.end(), hashOf[i]); };
  QHash<QString, int> uses;
  for (size_t i = 0; i < entries.size(); ++i)
    if (maybeShared(i)) ++uses[Folded(names[i])];
  for (size_t i = 0; i < entries.size(); ++i) {
    QString& n = names[i];
    const bool shared = maybeShared(i) && uses.value(Folded(n)) > 1;
    if (!shared && Utf8Size(n) <= kLongestName) continue;
    n.chop(4); // ".sql"
    // Cut whole characters (pairs of halves stay together) until the name fits.
    while (Utf8Size(n) > kLongestName) n.chop(n.size() > 1 && n.back().isLowSurrogate() ? 2 : 1);
    n += Suffix(*entries[i]) + QStringLiteral(".sql");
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
  QHash<QString, QString> writtenFolded;
  const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
  for (size_t i = 0; i < entries.size(); ++i) {
    const QString path = base + names[i];
    written.insert(names[i]);
    const QByteArray bytes = TSourceLines::Utf8Of(entries[i]->Definition);
    if (Holds(path, bytes)) {
      ++result.Unchanged;
      continue;
    }
    Write(path, names[i], bytes);
    ++result.Written;
  }

  for (const QString& name : written) writtenFolded.insert(Folded(name), name);
  const QStringList present =
      QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : present) {
    if (written.contains(name)) continue;
    const QString path = base + name;
    const fs::file_status status = fs::symlink_status(PathOf(path), ec);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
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
