#pragma once
// The ODBC drivers and data sources the driver manager knows of.
#include <QList>
#include <QString>

namespace db {

struct DriverInfo {
  QString name;
  // A driver's "Description" attribute; for a data source, the name of its driver.
  QString description;
};

QList<DriverInfo> installedDrivers();
// User and system data sources.
QList<DriverInfo> dataSources();

} // namespace db
