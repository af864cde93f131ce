#include "compare/sideload.h"

#include <QFileInfo>

#include "catalogue/objectlist.h"

void LoadSideFile(TCompareSide& side, const QString& fileName) {
  const QFileInfo info(fileName);
  side.Caption = info.absoluteFilePath();
  side.FromServer = false;
  side.List.clear();
  // A pipe or a device has no size to read up to: it would read as an empty list.
  if (info.exists() && !info.isFile())
    throw objectlist::Error(QStringLiteral("\"%1\" is not a regular file").arg(side.Caption));
  TPrcDict dict;
  objectlist::Load(fileName, side.List, dict);
  side.Dialect = TCompareSide::GuessDialect(side.List);
}

void TakeSideServer(TCompareSide& side, const TPrcList& entries, const QString& caption, db::Dialect::Kind dialect) {
  side.CopyFrom(entries);
  side.Caption = caption;
  side.FromServer = true;
  side.Dialect = dialect;
}
