#pragma once
// Reading the catalogue from the connected server: the entries with their source in one
// forward-only pass, their owners, and what one entry calls.
#include <QHash>
#include <QStringList>

#include <functional>

#include "catalogue/prcinfo.h"
#include "db/dialect.h"

namespace db {
class Connection;
}

namespace catalogue {

struct LoadHooks {
  // Asked before each row; true ends the read with EStopOperation.
  std::function<bool()> stopRequested;
  // Called with the number of entries after every 200th.
  std::function<void(qsizetype count)> every200;
  // Runs the calls that may wait long for the server (the statement itself); by default at
  // once.
  std::function<void(const std::function<void()>&)> blocking = [](const std::function<void()>& call) { call(); };
};

// Appends the entries to list and dict in the order the server sends them. Throws the
// server's error, EStopOperation, or std::runtime_error "Duplicates not allowed".
void ReadEntries(db::Connection& connection, const db::CatalogueKinds& kinds, TPrcList& list, TPrcDict& dict,
                 const LoadHooks& hooks = {});
QStringList ReadOwners(db::Connection& connection, const db::CatalogueKinds& kinds, const LoadHooks& hooks = {});

// Looks up what info calls. With at least one row from the server info gets a SubPrcList
// of the rows found in dict (possibly none); with no row it keeps none, so a later lookup
// asks again. Throws the server's error, leaving SubPrcList as it was.
void ReadDependencies(db::Connection& connection, TPrcInfo& info, const TPrcDict& dict);
// The lookup's statement for info as the dialect is sent it.
QString DependenciesStatement(const db::Dialect& dialect, const TPrcInfo& info);

// statement with the parameter :name replaced by value as a string literal.
QString BindText(const QString& statement, const QString& name, const QString& value);
// statement with each parameter :name of values replaced by its value as the dialect's
// string literal, in one pass: a value that holds the text of another parameter stays as it
// is. A parameter not in values, and "::" (a cast), are left alone.
QString BindParams(const db::Dialect& dialect, const QString& statement, const QHash<QString, QString>& values);

} // namespace catalogue
