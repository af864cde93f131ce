#pragma once
// Filling one side of a comparison from an object list file or from a database.
#include <QString>

#include "compare/comparison.h"

namespace db {
class Connection;
}

// Reads the file's entries into side (its caption the file's full name); throws with the
// reason when it is not a regular file, cannot be opened, is cut short or is not an object
// list. Nothing is kept then.
void LoadSideFile(TCompareSide& side, const QString& fileName);

// Takes the entries of a catalogue read from the server.
void TakeSideServer(TCompareSide& side, const TPrcList& entries, const QString& caption, db::Dialect::Kind dialect);
