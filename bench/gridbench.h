#pragma once
// The held set the grid benchmarks work on: an integer column and a varchar column.
#include <QString>

#include <memory>
#include <vector>

#include "common/utils.h"
#include "results/heldset.h"

namespace gridbench {

// One row per number, its word beside it.
inline std::unique_ptr<THeldSet> heldSet(const std::vector<qint64>& numbers, const std::vector<QString>& words) {
  auto set = std::make_unique<THeldSet>();
  set->TypeList = {typecode::Integer, typecode::VarChar};
  set->ColList = {QStringLiteral("i"), QStringLiteral("v")};
  for (size_t i = 0; i < numbers.size(); ++i) {
    set->AppendRow();
    db::CellRef n;
    n.kind = db::Value::Kind::Integer;
    n.integer = numbers[i];
    set->SetLast(0, n);
    db::CellRef t;
    t.kind = db::Value::Kind::Text;
    t.text = words[i];
    set->SetLast(1, t);
  }
  return set;
}

} // namespace gridbench
