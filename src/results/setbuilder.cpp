#include "results/setbuilder.h"

#include <utility>

namespace {

// Rowsets waiting for the builder: enough to ride out a slow one, few enough to keep the
// memory they take small.
constexpr size_t kQueued = 4;

// The text of a character value as it is held: without trailing blanks (char(n) pads).
QStringView trimmedRight(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].unicode() <= ' ') --n;
  return s.left(n);
}

} // namespace

TSetBuilder::TSetBuilder(THeldSet& set, std::vector<char> isText)
    : m_set(set), m_isText(std::move(isText)), m_longest(m_isText.size(), 0) {}

TSetBuilder::~TSetBuilder() { Stop(); }

void TSetBuilder::Store(int column, db::CellRef cell) {
  QString converted;  // a value of another kind in a character column (SQLite allows it)
  if (m_isText[size_t(column)]) {
    QStringView s = cell.text;
    if (cell.kind != db::Value::Kind::Text && cell.kind != db::Value::Kind::Null) s = converted = m_text.Text(cell);
    cell = {};
    cell.kind = db::Value::Kind::Text;
    cell.text = trimmedRight(s);
  }
  m_set.SetLast(column, cell);
  m_longest[size_t(column)] = qMax(m_longest[size_t(column)], m_text.Length(cell));
}

db::Rowset TSetBuilder::Spare() {
  std::lock_guard lock(m_mutex);
  if (m_spare.empty()) return {};
  db::Rowset rows = std::move(m_spare.back());
  m_spare.pop_back();
  return rows;
}

void TSetBuilder::Push(db::Rowset&& rows) {
  std::unique_lock lock(m_mutex);
  if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
  m_changed.wait(lock, [this] { return m_queue.size() < kQueued || m_failure; });
  m_queue.push_back(std::move(rows));
  m_changed.notify_all();
}

void TSetBuilder::Work() {
  for (;;) {
    db::Rowset rows;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return !m_queue.empty() || m_closed; });
      if (m_queue.empty()) return;
      rows = std::move(m_queue.front());
      m_queue.pop_front();
      m_changed.notify_all();
    }
    try {
      for (qint64 r = 0; r < rows.rows; ++r) StoreRow([&](int j) { return rows.cell(r, j); });
    } catch (...) {
      std::lock_guard lock(m_mutex);
      m_failure = std::current_exception();
      m_queue.clear();
      m_changed.notify_all();
      return;
    }
    std::lock_guard lock(m_mutex);
    m_spare.push_back(std::move(rows));
  }
}

void TSetBuilder::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
}

std::vector<qsizetype> TSetBuilder::Finish() {
  Stop();
  return m_longest;
}

void TSetBuilder::RethrowFailure() {
  if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
}
