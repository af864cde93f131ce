#pragma once
#include <QString>

// Connects, reads the catalogue with the load options kept in the settings and writes it to
// an object list file, with no window: a scheduled snapshot of a database's source. Returns
// the process's exit code: 0, or 1 after writing the error to standard error.
int SaveCatalogueSnapshot(const QString& connectionString, const QString& fileName);
