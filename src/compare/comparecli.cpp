/*
 * Runs the two command-line jobs. Each loads a side from an object list file or from a live
 * server, then either compares two sides and prints a summary and a unified diff for each object
 * that differs, or writes one side's sources into a folder. Any exception from loading, comparing
 * or saving becomes one message on err and exit code 2.
 */
#include "compare/comparecli.h"

#include <QSet>

#include "catalogue/catalogue.h"
#include "compare/objectdiff.h"
#include "compare/sideload.h"
#include "compare/sourcefolder.h"
#include "connection/loadoptions.h"
#include "db/connection.h"

namespace {

// Writes the raw bytes with fwrite, so nothing is parsed as a format string and zero bytes are
// kept.
void Print(FILE* to, const QByteArray& bytes) { std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to); }

// "server/database" of the open connection, as the server names them.
QString ServerCaption(db::Connection& connection) {
  const auto rows = connection.query(connection.dialect().connectionQuery());
  // With no row, or fewer than two columns, the plain caption is used.
  if (rows.isEmpty() || rows.first().size() < 2) return QStringLiteral("database");
  return rows.first()[0].toString() + QLatin1Char('/') + rows.first()[1].toString();
}

void LoadSideServer(TCompareSide& side, const QString& connectionString) {
  db::Connection connection;
  connection.open(connectionString);
  TCatalogue catalogue;
  // Only the object kinds chosen in the saved load options are read.
  catalogue.Load(connection, TLoadOptions::FromSettings().Kinds());
  // The entries are copied out, because the catalogue is local and dies when this function
  // returns.
  TakeSideServer(side, catalogue.PrcList, ServerCaption(connection), connection.dialect().kind());
}

QByteArray KindWord(TChangeKind kind) {
  switch (kind) {
  // Padded to seven characters like the other two, so the object keys line up in a column.
  case TChangeKind::Added: return "added  ";
  case TChangeKind::Removed: return "removed";
  case TChangeKind::Changed: return "changed";
  }
  return {};
}

// The names a source folder of the side gives the objects of the rows (left or right), so
// that the diff applies to such folders (patch -p1).
QHash<const TPrcInfo*, QString> FolderNames(const TCompareSide& side, const TComparison& c, bool left) {
  QSet<const TPrcInfo*> shown;
  for (const TCompareRow& row : c.Rows)
    if (const TPrcInfo* e = left ? row.Left : row.Right) shown.insert(e);
  // entries holds the whole side and wanted holds the indexes of the shown entries. A file name
  // can depend on other entries, because names that clash regardless of letter case get a hash
  // suffix, but only the shown names are made.
  std::vector<const TPrcInfo*> entries;
  std::vector<size_t> wanted;
  entries.reserve(side.List.size());
  for (const auto& e : side.List) {
    if (shown.contains(e.get())) wanted.push_back(entries.size());
    entries.push_back(e.get());
  }
  const std::vector<QString> names = sourcefolder::FileNames(entries, wanted);
  QHash<const TPrcInfo*, QString> out;
  // names[i] belongs to entries[wanted[i]], in the order of wanted.
  for (size_t i = 0; i < wanted.size(); ++i) out.insert(entries[wanted[i]], names[i]);
  return out;
}

void PrintComparison(const TCompareSide& a, const TCompareSide& b, const TComparison& c, const TCompareOptions& options,
                     FILE* out) {
  Print(out, "# A: " + a.Caption.toUtf8() + '\n');
  Print(out, "# B: " + b.Caption.toUtf8() + '\n');
  for (const TCompareRow& row : c.Rows) Print(out, KindWord(row.Kind) + ' ' + row.Any().GetKey().toUtf8() + '\n');
  Print(out, QStringLiteral("# %1 added, %2 removed, %3 changed, %4 unchanged\n")
                 .arg(c.Added)
                 .arg(c.Removed)
                 .arg(c.Changed)
                 .arg(c.Unchanged)
                 .toUtf8());
  // When nothing differs, only the header and the counts are printed.
  if (c.Rows.empty()) return;
  const QHash<const TPrcInfo*, QString> namesA = FolderNames(a, c, true);
  const QHash<const TPrcInfo*, QString> namesB = FolderNames(b, c, false);
  for (const TCompareRow& row : c.Rows) {
    // A missing side is named /dev/null, as diff and git name the absent side of a created or
    // deleted file.
    const QByteArray nameA = row.Left ? "a/" + namesA.value(row.Left).toUtf8() : QByteArray("/dev/null");
    const QByteArray nameB = row.Right ? "b/" + namesB.value(row.Right).toUtf8() : QByteArray("/dev/null");
    const TObjectDiff diff(row.Left ? &row.Left->Definition : nullptr, row.Right ? &row.Right->Definition : nullptr,
                           options);
    Print(out, "\n");
    // When either source looks binary, one line stands in for its diff.
    if (diff.LooksBinary()) Print(out, "Binary sources " + nameA + " and " + nameB + " differ\n");
    else
      Print(out, UnifiedDiff(diff, nameA, nameB));
  }
}

} // namespace

int RunDiffCommand(const QString& connectionString, const QString& fileA, const QString& fileB, FILE* out, FILE* err) {
  try {
    TCompareSide a, b;
    LoadSideFile(a, fileA);
    // An empty second file name means B is the database of the connection string.
    if (fileB.isEmpty()) LoadSideServer(b, connectionString);
    else
      LoadSideFile(b, fileB);
    const TCompareOptions options = TCompareOptions::FromSettings();
    const TComparison c = CompareLists(a, b, options);
    // Warnings go to err and leave the exit code unchanged.
    if (c.DialectsDiffer)
      std::fprintf(err, "tarvenix: warning: the lists come from different servers (%s and %s)\n",
                   DialectName(*a.Dialect).toUtf8().constData(), DialectName(*b.Dialect).toUtf8().constData());
    if (c.FewInCommon)
      std::fprintf(err, "tarvenix: warning: the lists share only %d objects; they may be of different databases\n",
                   c.Common());
    PrintComparison(a, b, c, options, out);
    std::fflush(out);
    // Rows holds only added, removed and changed objects, so a run where every object is unchanged
    // returns 0.
    return c.Rows.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(err, "tarvenix: %s\n", e.what());
    return 2;
  }
}

int RunSaveSourcesCommand(const QString& connectionString, const QString& file, const QString& dir, FILE* out,
                          FILE* err) {
  try {
    TCompareSide side;
    if (file.isEmpty()) LoadSideServer(side, connectionString);
    else
      LoadSideFile(side, file);
    std::vector<const TPrcInfo*> entries;
    for (const auto& e : side.List) entries.push_back(e.get());
    // Every entry of the side is written, and Save removes .sql files of objects that are not
    // among them.
    const sourcefolder::Result r = sourcefolder::Save(dir, entries);
    std::fprintf(out, "%d written, %d removed, %d unchanged\n", r.Written, r.Removed, r.Unchanged);
    std::fflush(out);
    return r.Changed() ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(err, "tarvenix: %s\n", e.what());
    return 2;
  }
}
