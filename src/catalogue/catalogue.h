#pragma once
// The catalogue: the database's procedures and functions with their source, as one list in
// load order and a dictionary by key, and what the user filters them by. No widget here: the
// catalogue panel shows it, the command line saves it, tests use it alone.
//
// Loads run on the user-interface thread; the progress hook may let pending events through
// (the panel repaints and takes Esc there), so a stop may be asked for by such an event: the
// load asks stopRequested before every row and ends with EStopOperation. TCatalogueLoad
// (catalogueload.h) runs the window's loads and owns their stop request.
#include <QStringList>

#include <functional>
#include <vector>

#include "catalogue/prcinfo.h"
#include "catalogue/tableinfo.h"
#include "db/dialect.h"

namespace db {
class Connection;
}

class TCatalogue {
public:
  TPrcList PrcList;
  TPrcDict PrcDict;
  TFilter Filter;
  // The tables and views, loaded with the entries when the load options ask for them.
  TTableList TableList;
  // The owners of the entries, sorted, as the owner box lists them.
  QStringList Owners;
  // Runs the calls that may wait long for the server; by default at once. The catalogue
  // panel runs them aside, so that the window paints and takes Esc while the server works.
  std::function<void(const std::function<void()>&)> Blocking = [](const std::function<void()>& call) { call(); };

  // Called with the number of entries done: every 200 from the server, 500 from a file.
  using Progress = std::function<void(qsizetype count)>;
  // Asked before every row read from the server; true ends the load.
  using StopRequested = std::function<bool()>;

  // Forgets every entry. Whatever shows the entries must let go of them first.
  void Clear();
  // Reads the entries and their owners from the server, in its order. Throws the
  // server's error or EStopOperation; the catalogue may then hold part of the entries.
  void Load(db::Connection& connection, const db::CatalogueKinds& kinds, const Progress& progress = {},
            const StopRequested& stop = {});
  // Reads the tables and views into TableList (emptied first), in the server's order:
  // tables, views, and those of the server's own schemas when system is on. Throws the
  // server's error or EStopOperation; TableList may then hold part of them.
  void LoadTables(db::Connection& connection, bool tables, bool views, bool system, const Progress& progress = {},
                  const StopRequested& stop = {});
  // Reads an object list file; throws its error, leaving the catalogue empty.
  void LoadFile(const QString& fileName, const Progress& progress = {});
  // Writes the entries to an object list file, in their order; throws with the reason.
  static void SaveFile(const QString& fileName, const std::vector<const TPrcInfo*>& entries,
                       const Progress& progress = {});
  // Every entry, in load order.
  std::vector<const TPrcInfo*> Entries() const;

  // Looks up what info calls (see catalogueread.h); throws the server's error.
  void FindSubPrcs(db::Connection& connection, TPrcInfo& info) const;
  // Reads the entry's source and dates again; throws with the reason, leaving the entry
  // as it was.
  void Reload(db::Connection& connection, TPrcInfo& info) const;
};
