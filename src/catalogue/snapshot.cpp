#include "catalogue/snapshot.h"

#include <cstdio>

#include "catalogue/catalogueread.h"
#include "catalogue/objectlist.h"
#include "db/connection.h"

int SaveCatalogueSnapshot(const QString& connectionString, const QString& fileName) {
  try {
    db::Connection connection;
    connection.open(connectionString);
    TPrcList list;
    TPrcDict dict;
    catalogue::ReadEntries(connection, catalogue::KindsFromSettings(), list, dict);
    std::vector<const TPrcInfo*> entries;
    entries.reserve(list.size());
    for (const auto& e : list) entries.push_back(e.get());
    objectlist::Save(fileName, entries);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvenix: %s\n", e.what());
    return 1;
  }
}
