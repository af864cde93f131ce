/*
 * Reads the dialect's table list through a cursor and turns each row of the first result set into
 * a TTableInfo appended to the caller's list. Then, if the dialect supplies a per-table count
 * statement, it fills in row counts one table at a time. The first cursor step and each count
 * query run inside hooks.blocking. The stop hook is checked for every row and every table, and
 * EStopOperation is thrown with the list partly filled. Owner names go through a hash, so tables
 * of one owner share one string.
 */
#include "catalogue/tableread.h"

#include <QHash>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/dialect.h"

namespace catalogue {
namespace {

constexpr int kTablesTimeout = 3600;

} // namespace

void ReadTables(db::Connection& connection, const TableKinds& kinds, TTableList& list, const LoadHooks& hooks) {
  const db::Dialect& dialect = connection.dialect();
  // One string per owner, shared by its tables.
  QHash<QString, QString> owners;
  {
    db::Cursor cursor(connection, dialect.tableListQuery(kinds.tables, kinds.views, kinds.system), kTablesTimeout);
    db::Cursor::Event e = db::Cursor::Event::Done;
    // Only the first step, which waits for the server to begin answering, runs inside
    // hooks.blocking; later steps call next() directly.
    hooks.blocking([&] { e = cursor.next(); });
    for (; e != db::Cursor::Event::Done; e = cursor.next()) {
      if (e != db::Cursor::Event::ResultSet) continue;
      while (cursor.fetch()) {
        if (hooks.stopRequested && hooks.stopRequested()) throw EStopOperation();
        const QList<db::Value>& row = cursor.row();
        TTableInfo& info = *list.emplace_back(std::make_unique<TTableInfo>());
        // Object ids of some servers are unsigned 32-bit numbers: kept by their bits.
        info.ObjectID = qint32(quint32(row.value(0).toInt()));
        const QString owner = row.value(1).toString();
        auto known = owners.constFind(owner);
        // The first table of an owner stores its string, and later tables of that owner copy the
        // stored one.
        if (known == owners.cend()) known = owners.insert(owner, owner);
        info.Owner = *known;
        info.Name = row.value(2).toString();
        info.CreateDate = row.value(3).isNull() ? 0 : row.value(3).toOleDate();
        info.RecCount = row.value(4).isNull() ? 0 : row.value(4).toInt();
        info.IsView = row.value(5).toString() == QLatin1String("V");
        // Fires at 200, 400 and so on, counting the whole list, including entries it held before
        // the call.
        if (list.size() % 200 == 0 && hooks.every200) hooks.every200(qsizetype(list.size()));
      }
      // Only the first result set is read; this break leaves any later ones unread.
      break;
    }
  }
  // A server whose list cannot count rows in the same statement counts each table here.
  for (const auto& info : list) {
    if (info->IsView) continue;
    const QString count = dialect.tableRowCountQuery(info->Owner, info->Name);
    // An empty statement means the dialect has no per-table count, so every table keeps the count
    // from the list query.
    if (count.isEmpty()) break;
    if (hooks.stopRequested && hooks.stopRequested()) throw EStopOperation();
    QList<QList<db::Value>> rows;
    hooks.blocking([&] { rows = connection.query(count, kTablesTimeout); });
    // A count query that returns no row sets 0.
    info->RecCount = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
  }
}

} // namespace catalogue
