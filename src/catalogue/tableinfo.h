#pragma once
// One table or view of the database, as the tables window lists it and name completion
// offers it. The list is loaded together with the catalogue and belongs to it.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TTableInfo {
public:
  qint32 ObjectID = 0;
  QString Owner;
  QString Name;
  // Days since 1899-12-30; 0 when the server does not keep the date (shown empty).
  double CreateDate = 0;
  qint64 RecCount = 0;
  bool IsView = false;
  bool Selected = false;
  // Left out by the tables window's mask or owner.
  bool Hidden = false;

  // "[Owner].[Name]"; brackets inside the names are not doubled (the key is for showing and
  // pasting, statements quote the names through the dialect).
  QString GetKey() const { return QStringLiteral("[%1].[%2]").arg(Owner, Name); }
};

// All tables and views in load order; owns them.
using TTableList = std::vector<std::unique_ptr<TTableInfo>>;
