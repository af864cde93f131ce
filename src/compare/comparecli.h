#pragma once
// The command line's comparison and source folder, without a window. Both read the load
// options and the compare options kept in the settings.
#include <QString>

#include <cstdio>

// --diff: A against B (two object list files), or A against the database of the connection
// string. Prints the objects that differ and a unified diff of each on out, warnings and
// errors on err. Returns 0 when nothing differs, 1 when something does, 2 on an error.
int RunDiffCommand(const QString& connectionString, const QString& fileA, const QString& fileB, FILE* out, FILE* err);

// --save-sources: the sources of the database of the connection string, or of the object
// list file, into the folder. Returns 0 when the folder already held them, 1 when files were
// written or removed, 2 on an error.
int RunSaveSourcesCommand(const QString& connectionString, const QString& file, const QString& dir, FILE* out,
                          FILE* err);
