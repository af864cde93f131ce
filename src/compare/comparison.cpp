#include "compare/comparison.h"

#include <QHash>

#include <algorithm>

#include "compare/sourcelines.h"

void TCompareSide::CopyFrom(const TPrcList& list) {
  List.clear();
  List.reserve(list.size());
  for (const auto& e : list) {
    auto copy = std::make_unique<TPrcInfo>();
    copy->Owner = e->Owner;
    copy->Name = e->Name;
    copy->CreateDate = e->CreateDate;
    copy->ModifyDate = e->ModifyDate;
    copy->Definition = e->Definition;
    copy->IsFunc = e->IsFunc;
    List.push_back(std::move(copy));
  }
}

std::optional<db::Dialect::Kind> TCompareSide::GuessDialect(const TPrcList& list) {
  if (list.empty()) return std::nullopt;
  bool onlyMain = true;
  bool dbo = false;
  bool postgres = false;
  for (const auto& e : list) {
    onlyMain = onlyMain && e->Owner == QLatin1String("main");
    dbo = dbo || (e->Owner.size() == 3 && e->Owner.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0);
    postgres = postgres || e->Owner == QLatin1String("public");
  }
  if (onlyMain) return db::Dialect::Kind::SQLite;
  // One look at the first source: PostgreSQL gives its functions as "create or replace".
  const QString first = list.front()->Definition.toString().left(200).simplified();
  if (first.startsWith(QLatin1String("create or replace"), Qt::CaseInsensitive)) postgres = true;
  if (postgres && !dbo) return db::Dialect::Kind::PostgreSQL;
  if (dbo && !postgres) return db::Dialect::Kind::SqlServer;
  return std::nullopt;
}

QString DialectName(db::Dialect::Kind kind) {
  switch (kind) {
  case db::Dialect::Kind::SqlServer: return QStringLiteral("SQL Server");
  case db::Dialect::Kind::PostgreSQL: return QStringLiteral("PostgreSQL");
  case db::Dialect::Kind::SQLite: return QStringLiteral("SQLite");
  }
  return {};
}

namespace {

QString Key(const TPrcInfo& e) { return e.GetKey(); }

// Owner, then name, without regard to case; the exact spelling settles a tie, so the order
// is the same whatever order the lists came in.
bool RowBefore(const TCompareRow& x, const TCompareRow& y) {
  const TPrcInfo& a = x.Any();
  const TPrcInfo& b = y.Any();
  if (int c = a.Owner.compare(b.Owner, Qt::CaseInsensitive)) return c < 0;
  if (int c = a.Name.compare(b.Name, Qt::CaseInsensitive)) return c < 0;
  if (int c = a.Owner.compare(b.Owner)) return c < 0;
  if (int c = a.Name.compare(b.Name)) return c < 0;
  return x.Left != nullptr && y.Left == nullptr;
}

} // namespace

TComparison CompareLists(const TCompareSide& a, const TCompareSide& b, const TCompareOptions& options) {
  TComparison out;
  std::vector<bool> paired(b.List.size(), false);
  auto pair = [&](const TPrcInfo* x, size_t y) {
    paired[y] = true;
    const TPrcInfo* e = b.List[y].get();
    if (TSourceLines::Same(x->Definition, e->Definition, options)) ++out.Unchanged;
    else
      out.Rows.push_back({TChangeKind::Changed, x, e});
  };
  // Two lists of one database come in the same order (the server's, by name): B is walked
  // beside A, and only an entry that is not next in B is looked up, in B's keys made on the
  // first such entry.
  QHash<QString, size_t> right;
  auto lookUp = [&](const TPrcInfo& e) -> qsizetype {
    if (right.isEmpty() && !b.List.empty()) {
      right.reserve(qsizetype(b.List.size()));
      for (size_t i = 0; i < b.List.size(); ++i) right.insert(Key(*b.List[i]), i);
    }
    const auto found = right.constFind(Key(e));
    return found == right.cend() || paired[found.value()] ? -1 : qsizetype(found.value());
  };
  std::vector<const TPrcInfo*> onlyLeft;
  size_t next = 0;
  for (const auto& e : a.List) {
    if (next < b.List.size() && !paired[next] && b.List[next]->Name == e->Name && b.List[next]->Owner == e->Owner) {
      pair(e.get(), next++);
      continue;
    }
    const qsizetype found = lookUp(*e);
    if (found < 0) {
      onlyLeft.push_back(e.get());
      continue;
    }
    pair(e.get(), size_t(found));
    next = size_t(found) + 1;
  }

  // On a server that tells names apart by case, "Foo" and "foo" are two objects; only an
  // entry that finds exactly one partner of its name's other spelling is taken as the same.
  if (options.IgnoreHeaderName && !onlyLeft.empty()) {
    QHash<QString, QList<size_t>> rightFolded;
    for (size_t i = 0; i < b.List.size(); ++i)
      if (!paired[i]) rightFolded[Key(*b.List[i]).toCaseFolded()].append(i);
    QHash<QString, int> leftFolded;
    for (const TPrcInfo* e : onlyLeft) ++leftFolded[Key(*e).toCaseFolded()];
    std::vector<const TPrcInfo*> still;
    for (const TPrcInfo* e : onlyLeft) {
      const QString folded = Key(*e).toCaseFolded();
      const QList<size_t> partners = rightFolded.value(folded);
      if (partners.size() == 1 && leftFolded.value(folded) == 1) pair(e, partners.front());
      else
        still.push_back(e);
    }
    onlyLeft.swap(still);
  }

  for (const TPrcInfo* e : onlyLeft) out.Rows.push_back({TChangeKind::Removed, e, nullptr});
  for (size_t i = 0; i < b.List.size(); ++i)
    if (!paired[i]) out.Rows.push_back({TChangeKind::Added, nullptr, b.List[i].get()});
  out.Removed = int(onlyLeft.size());
  out.Added = int(std::count(paired.begin(), paired.end(), false));
  out.Changed = int(out.Rows.size()) - out.Added - out.Removed;
  std::sort(out.Rows.begin(), out.Rows.end(), RowBefore);

  out.DialectsDiffer = a.Dialect && b.Dialect && *a.Dialect != *b.Dialect;
  // A database compared with itself at another time, or with its copy on another server,
  // shares most of its objects.
  const qsizetype smaller = qsizetype(std::min(a.List.size(), b.List.size()));
  out.FewInCommon = smaller > 0 && qsizetype(out.Common()) * 2 < smaller;
  return out;
}
