#include "results/setbuilder.h"

#include <utility>

#include "common/utils.h"

namespace {

// Rowsets waiting for the builder: enough to ride out a slow one, few enough to keep the
// memory they take small.
constexpr size_t kQueued = 4;

} // namespace

TSetBuilder::TSetBuilder(THeldSet& set, std::vector<char> isText)
    : m_set(set), m_isText(std::move(isText)), m_longest(m_isText.size(), 0), m_rowsets(kQueued) {}

TSetBuilder::~TSetBuilder() { Stop(); }

void TSetBuilder::Store(int column, db::CellRef cell) {
  QString converted; // a value of another kind in a character column (SQLite allows it)
  const int type = m_set.TypeList[column];
  if (m_isText[size_t(column)]) {
    QStringView s = cell.text;
    if (cell.kind != db::Value::Kind::Text && cell.kind != db::Value::Kind::Null)
      s = converted = m_text.Text(cell, type);
    cell = {};
    cell.kind = db::Value::Kind::Text;
    cell.text = trimmedRight(s); // char(n) pads with blanks the user never typed
  }
  m_set.SetLast(column, cell);
  m_longest[size_t(column)] = qMax(m_longest[size_t(column)], m_text.Length(cell, type));
}

db::Rowset TSetBuilder::Spare() { return m_rowsets.trySpare().value_or(db::Rowset{}); }

void TSetBuilder::Push(db::Rowset&& rows) {
  if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
  if (!m_rowsets.push(std::move(rows))) m_rowsets.rethrow();
}

void TSetBuilder::Work() {
  for (db::Rowset rows; m_rowsets.pop(rows);) {
    try {
      for (qint64 r = 0; r < rows.rows; ++r) StoreRow([&](int j) { return rows.cell(r, j); });
    } catch (...) {
      m_rowsets.stop(std::current_exception());
      return;
    }
    m_rowsets.recycle(std::move(rows));
  }
}

void TSetBuilder::Stop() {
  m_rowsets.close();
  if (m_thread.joinable()) m_thread.join();
}

std::vector<qsizetype> TSetBuilder::Finish() {
  Stop();
  return m_longest;
}

void TSetBuilder::RethrowFailure() { m_rowsets.rethrow(); }
