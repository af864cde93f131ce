/*
 * Opens a connection, loads the catalogue with the kinds from the saved load options and writes
 * its entries to fileName; returns 0, or 1 after printing any std::exception to stderr.
 */
#include "catalogue/snapshot.h"

#include <cstdio>

#include "catalogue/catalogue.h"
#include "connection/loadoptions.h"
#include "db/connection.h"

int SaveCatalogueSnapshot(const QString& connectionString, const QString& fileName) {
  try {
    db::Connection connection;
    connection.open(connectionString);
    TCatalogue catalogue;
    catalogue.Load(connection, TLoadOptions::FromSettings().Kinds());
    TCatalogue::SaveFile(fileName, catalogue.Entries());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvenix: %s\n", e.what());
    return 1;
  }
}
