#pragma once
// Object list files for the comparison's tests, written as the program writes them.
#include <QList>
#include <QStringList>

#include <vector>

#include "catalogue/objectlist.h"
#include "testenv.h"

// Writes the entries ({owner, name, source}) to name in the tests' folder; each gets its own
// modification date, the later the further down the list. Returns the file's path.
inline QString dbl(const QString& name, const QList<QStringList>& entries) {
  std::vector<TPrcInfo> list(size_t(entries.size()));
  std::vector<const TPrcInfo*> pointers;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    list[size_t(i)].Owner = entries[i][0];
    list[size_t(i)].Name = entries[i][1];
    list[size_t(i)].Definition = entries[i][2];
    list[size_t(i)].ModifyDate = 45000 + i;
    pointers.push_back(&list[size_t(i)]);
  }
  const QString path = testenv::tempPath(name);
  objectlist::Save(path, pointers);
  return path;
}
