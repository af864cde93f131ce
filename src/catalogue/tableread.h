#pragma once
// Reading the tables and views of the connected server for the tables window, in one
// forward-only pass, with the catalogue load's progress and stop.
#include "catalogue/catalogueread.h"
#include "catalogue/tableinfo.h"

namespace db {
class Connection;
}

namespace catalogue {

// Which kinds the list takes (the connection dialog's "Таблицы", "Представления",
// "Системные объекты").
struct TableKinds {
  bool tables = true;
  bool views = true;
  bool system = false;
};

// Appends the tables and views to list in the server's order (by name, then owner). Throws
// the server's error or EStopOperation; list may then hold part of them.
void ReadTables(db::Connection& connection, const TableKinds& kinds, TTableList& list, const LoadHooks& hooks = {});

} // namespace catalogue
