#pragma once
// Two object lists side by side: which objects were added, removed or changed from the first
// (A, "before") to the second (B, "after"), and what makes the comparison doubtful. No
// widget: the compare window shows it, the command line prints it.
#include <QString>

#include <optional>
#include <vector>

#include "catalogue/prcinfo.h"
#include "compare/compareoptions.h"
#include "db/dialect.h"

// One of the two lists: its entries, owned, and where they came from.
struct TCompareSide {
  QString Caption; // a file's full name or a connection's caption
  bool FromServer = false;
  // The server's kind, known for a database and guessed from the entries of a file.
  std::optional<db::Dialect::Kind> Dialect;
  TPrcList List;

  // Copies of the entries' names, dates and sources (sources share their storage), so that
  // the side outlives a catalogue that is loaded again meanwhile.
  void CopyFrom(const TPrcList& list);
  // The server kind the entries look like: SQLite's single owner "main", PostgreSQL's
  // "create or replace" headers and "public" owner, SQL Server's "dbo"; nothing when they
  // tell none of these.
  static std::optional<db::Dialect::Kind> GuessDialect(const TPrcList& list);
};

enum class TChangeKind { Added, Removed, Changed };

struct TCompareRow {
  TChangeKind Kind = TChangeKind::Changed;
  const TPrcInfo* Left = nullptr;  // A's entry; null when added
  const TPrcInfo* Right = nullptr; // B's entry; null when removed
  const TPrcInfo& Any() const { return Left ? *Left : *Right; }
};

struct TComparison {
  // Every object that differs, ordered by owner and name without regard to case.
  std::vector<TCompareRow> Rows;
  int Added = 0;
  int Removed = 0;
  int Changed = 0;
  int Unchanged = 0;
  // Objects found on both sides.
  int Common() const { return Changed + Unchanged; }
  // Doubts: the sides look like different kinds of server, or share too few objects to be
  // the same database.
  bool DialectsDiffer = false;
  bool FewInCommon = false;
};

// Pairs the entries by owner and name (exactly; then, when the options overlook the case of
// header names, without regard to case where that pairs one entry with one) and compares
// the sources of each pair.
TComparison CompareLists(const TCompareSide& a, const TCompareSide& b, const TCompareOptions& options);

// "SQL Server", "PostgreSQL", "SQLite".
QString DialectName(db::Dialect::Kind kind);
