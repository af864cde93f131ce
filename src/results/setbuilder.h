#pragma once
// Fills a held set from the rows of a result and measures the longest text of every
// column. Rowsets that arrive whole are stored on a thread of the builder's own, while the
// worker already waits for the server's next rowset: the copying, measuring and the memory
// it touches cost the run no time of its own.
#include <thread>
#include <vector>

#include "common/handoff.h"
#include "db/cursor.h"
#include "results/heldset.h"
#include "results/valuetext.h"

class TSetBuilder {
public:
  // isText: per column, whether it is a character column (held trimmed, a null as "").
  TSetBuilder(THeldSet& set, std::vector<char> isText);
  ~TSetBuilder();
  TSetBuilder(const TSetBuilder&) = delete;
  TSetBuilder& operator=(const TSetBuilder&) = delete;

  // One row, stored on the calling thread; cell(j) gives column j.
  template <typename CellOf>
  void StoreRow(CellOf cell) {
    m_set.AppendRow();
    for (int j = 0; j < int(m_isText.size()); ++j) Store(j, cell(j));
  }

  // A rowset to fill, with buffers of an earlier one when there is one to spare.
  db::Rowset Spare();
  // Stores the rowset's rows on the builder's thread; waits while several are queued. Throws
  // what stopped the builder's thread, if anything did: fetching more is of no use then.
  void Push(db::Rowset&& rows);
  // Waits until every pushed row is stored; then the longest text per column.
  std::vector<qsizetype> Finish();
  // After Finish(): throws what stopped the builder's thread, if anything did (its rows
  // stored until then stay).
  void RethrowFailure();

private:
  void Store(int column, db::CellRef cell);
  void Work();
  void Stop();

  THeldSet& m_set;
  const std::vector<char> m_isText;
  const TValueText m_text;
  std::vector<qsizetype> m_longest;

  // Rowsets to the builder's thread, stored ones back for the worker to refill; the thread
  // stops it with what went wrong.
  Handoff<db::Rowset> m_rowsets;
  std::thread m_thread;
};
