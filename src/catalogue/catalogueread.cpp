#include "catalogue/catalogueread.h"

#include "db/connection.h"
#include "db/cursor.h"
#include "db/dialect.h"

namespace catalogue {
namespace {

// Seconds a statement may run: the whole catalogue may take long on a big database; what one
// entry calls is asked while the user waits with the tree in front of him.
constexpr int kCatalogueTimeout = 3600;
constexpr int kDependenciesTimeout = 30;

// One row of the catalogue statement as an entry of list and dict.
void ReadEntry(const QList<db::Value>& row, QHash<QString, QString>& owners, TPrcList& list, TPrcDict& dict,
               const LoadHooks& hooks) {
  if (hooks.stopRequested && hooks.stopRequested()) throw EStopOperation();
  TPrcInfo& info = *list.emplace_back(std::make_unique<TPrcInfo>());
  const QString owner = row.value(0).toString();
  auto known = owners.constFind(owner);
  if (known == owners.cend()) known = owners.insert(owner, owner);
  info.Owner = *known;
  info.Name = row.value(1).toString();
  info.CreateDate = row.value(2).toOleDate();
  info.ModifyDate = row.value(3).toOleDate();
  info.Definition = row.value(4).toString();
  info.IsFunc = row.value(5).toString() == QLatin1String("FN");
  const qsizetype before = dict.size();
  TPrcInfo*& slot = dict[info.GetKey()];
  if (dict.size() == before) throw std::runtime_error("Duplicates not allowed");
  slot = &info;
  if (list.size() % 200 == 0 && hooks.every200) hooks.every200(qsizetype(list.size()));
}

} // namespace

void ReadEntries(db::Connection& connection, const db::CatalogueKinds& kinds, TPrcList& list, TPrcDict& dict,
                 const LoadHooks& hooks) {
  // One string per owner name, shared by all of its entries. The other texts come from the
  // cursor in strings of their own size, which the entries keep.
  QHash<QString, QString> owners;
  db::Cursor cursor(connection, connection.dialect().catalogueQuery(kinds), kCatalogueTimeout);
  // The statement runs, and the server may hold it up, in the first next().
  db::Cursor::Event e = db::Cursor::Event::Done;
  hooks.blocking([&] { e = cursor.next(); });
  for (; e != db::Cursor::Event::Done; e = cursor.next()) {
    if (e != db::Cursor::Event::ResultSet) continue;
    while (cursor.fetch()) ReadEntry(cursor.row(), owners, list, dict, hooks);
    break;
  }
}

QStringList ReadOwners(db::Connection& connection, const db::CatalogueKinds& kinds, const LoadHooks& hooks) {
  QList<QList<db::Value>> rows;
  hooks.blocking([&] { rows = connection.query(connection.dialect().catalogueOwnersQuery(kinds)); });
  QStringList owners;
  for (const auto& row : rows) owners.append(row.value(0).toString());
  return owners;
}

void ReadDependencies(db::Connection& connection, TPrcInfo& info, const TPrcDict& dict) {
  if (connection.dialect().dependenciesQuery().isEmpty()) return;
  const auto rows = connection.query(DependenciesStatement(connection.dialect(), info), kDependenciesTimeout);
  if (rows.isEmpty()) return;
  auto calls = std::make_unique<std::vector<TPrcInfo*>>();
  for (const auto& row : rows)
    if (TPrcInfo* callee = dict.value(row.value(0).toString())) calls->push_back(callee);
  info.SubPrcList = std::move(calls);
}

QString DependenciesStatement(const db::Dialect& dialect, const TPrcInfo& info) {
  // The key alone is ambiguous where a name holds a dot; the quoted parts are not.
  const QHash<QString, QString> values{{QStringLiteral("PrcName"), dialect.qualifiedName(info.Owner, info.Name)},
                                       {QStringLiteral("Owner"), info.Owner},
                                       {QStringLiteral("Name"), info.Name}};
  return BindParams(dialect, dialect.dependenciesQuery(), values);
}

QString BindText(const QString& statement, const QString& name, const QString& value) {
  return QString(statement).replace(QLatin1Char(':') + name, db::quoteString(value));
}

QString BindParams(const db::Dialect& dialect, const QString& statement, const QHash<QString, QString>& values) {
  QString out;
  out.reserve(statement.size());
  const qsizetype n = statement.size();
  for (qsizetype i = 0; i < n;) {
    if (statement[i] != QLatin1Char(':')) {
      out += statement[i++];
      continue;
    }
    if (i + 1 < n && statement[i + 1] == QLatin1Char(':')) {
      out += QLatin1String("::");
      i += 2;
      continue;
    }
    qsizetype end = i + 1;
    while (end < n && (statement[end].isLetterOrNumber() || statement[end] == QLatin1Char('_'))) ++end;
    const auto value = values.constFind(statement.mid(i + 1, end - i - 1));
    if (value == values.cend()) {
      out += statement[i++];
      continue;
    }
    out += dialect.stringLiteral(*value);
    i = end;
  }
  return out;
}

} // namespace catalogue
