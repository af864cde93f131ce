/*
 * The catalogue's loads hand the work to the server readers (catalogue::) and the object list file
 * code (objectlist::). Each server load passes its progress and stop hooks, together with
 * Blocking, in a LoadHooks. Server lookups on one entry (FindSubPrcs, Reload) also go through
 * Blocking, so the panel can run them aside.
 */
#include "catalogue/catalogue.h"

#include <stdexcept>

#include "catalogue/catalogueread.h"
#include "catalogue/objectlist.h"
#include "catalogue/tableread.h"
#include "db/connection.h"

void TCatalogue::Clear() {
  PrcDict.clear();
  PrcList.clear();
  Owners.clear();
  TableList.clear();
}

// Unlike LoadFile, this load does not call Clear first.
void TCatalogue::Load(db::Connection& connection, const db::CatalogueKinds& kinds, const Progress& progress,
                      const StopRequested& stop) {
  catalogue::LoadHooks hooks;
  hooks.stopRequested = stop;
  hooks.every200 = progress;
  hooks.blocking = Blocking;
  catalogue::ReadEntries(connection, kinds, PrcList, PrcDict, hooks);
  Owners = catalogue::ReadOwners(connection, kinds, hooks);
}

void TCatalogue::LoadTables(db::Connection& connection, bool tables, bool views, bool system, const Progress& progress,
                            const StopRequested& stop) {
  // Emptied before the read, so a failed read leaves only the tables read so far.
  TableList.clear();
  catalogue::LoadHooks hooks;
  hooks.stopRequested = stop;
  hooks.every200 = progress;
  hooks.blocking = Blocking;
  catalogue::ReadTables(connection, {tables, views, system}, TableList, hooks);
}

void TCatalogue::LoadFile(const QString& fileName, const Progress& progress) {
  Clear();
  objectlist::Load(fileName, PrcList, PrcDict, progress);
  // From a file, the owners come from the loaded entries themselves.
  Owners = objectlist::DistinctOwners(PrcList);
}

void TCatalogue::SaveFile(const QString& fileName, const std::vector<const TPrcInfo*>& entries,
                          const Progress& progress) {
  objectlist::Save(fileName, entries, progress);
}

std::vector<const TPrcInfo*> TCatalogue::Entries() const {
  std::vector<const TPrcInfo*> entries;
  entries.reserve(PrcList.size());
  for (const auto& e : PrcList) entries.push_back(e.get());
  return entries;
}

// The method is const, yet info is filled in; PrcDict is only passed to the reader.
void TCatalogue::FindSubPrcs(db::Connection& connection, TPrcInfo& info) const {
  Blocking([&] { catalogue::ReadDependencies(connection, info, PrcDict); });
}

void TCatalogue::Reload(db::Connection& connection, TPrcInfo& info) const {
  QList<QList<db::Value>> rows;
  // rows is captured by reference and filled inside Blocking.
  Blocking([&] { rows = connection.query(connection.dialect().reloadObjectQuery(info.Owner, info.Name)); });
  // No row, or fewer than three columns, throws before anything in the entry is touched.
  if (rows.isEmpty() || rows.first().size() < 3) throw std::runtime_error("Объект не обнаружен.");
  const auto& row = rows.first();
  // The entry changes only once the whole row was read.
  const double created = row[0].isNull() ? 0 : row[0].toOleDate();
  const double modified = row[1].isNull() ? 0 : row[1].toOleDate();
  info.Definition = row[2].toString();
  info.CreateDate = created;
  info.ModifyDate = modified;
  // Line is reset to 0 after each reload.
  info.Line = 0;
}
