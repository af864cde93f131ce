/*
 * Lists the runs a history filter finds as a flat table, fetched in pages. Reset stores the store
 * and filter, drops every held run, and asks for the first page. fetchMore appends each later page
 * after the last run held. data formats each run's fields for display only. The store pointer is
 * not owned and must stay valid while the model can fetch.
 */
#include "app/historymodel.h"

#include "history/figures.h"

namespace {

// A page shorter than this ends the list: 200 runs found means another fetch may follow, while 137
// means there are no more.
constexpr int kPage = 200;
enum Column { kStarted, kElapsed, kServer, kDatabase, kRows, kOutcome, kText, kColumns };

} // namespace

void THistoryModel::Reset(const history::Store* store, const history::Filter& filter) {
  beginResetModel();
  m_store = store;
  m_filter = filter;
  m_runs.clear();
  // A null store leaves the list empty, with canFetchMore false, so no fetch touches m_store.
  m_more = store != nullptr;
  endResetModel();
  // This runs after endResetModel, so the first page arrives as an ordinary row insertion.
  if (m_more) fetchMore({});
}

QString THistoryModel::StartedText(const QDateTime& started) {
  return started.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

int THistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_runs.size()); }

int THistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const history::Run& r = m_runs[size_t(index.row())];
  switch (index.column()) {
  case kStarted: return StartedText(r.started);
  case kElapsed: return history::SecondsText(r.elapsedMs);
  case kServer: return r.server;
  case kDatabase: return r.database;
  case kRows: return history::CountText(r.rows);
  case kOutcome: return history::OutcomeText(r.outcome);
  case kText:
    // One line of the text: the start of a long one is what tells runs apart.
    return r.text.simplified();
  }
  return {};
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[kColumns] = {"Начало", "Время", "Сервер", "База", "Строк", "Итог", "Текст"};
  return QString::fromUtf8(kTitles[section]);
}

bool THistoryModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void THistoryModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !m_more) return;
  std::vector<history::Run> page;
  try {
    // The id of the last run held is passed to find, or 0 when nothing is held yet.
    page = m_store->find(m_filter, m_runs.empty() ? 0 : m_runs.back().id, kPage);
  } catch (const std::exception&) {
    // The window says what went wrong when it opens the file; a page that fails ends the list.
  }
  // A failed read leaves page empty, so m_more becomes false and the list stops where it is.
  m_more = int(page.size()) == kPage;
  if (page.empty()) return;
  const int first = int(m_runs.size());
  // An example: with 400 runs held and 200 read, the inserted rows are 400 through 599.
  beginInsertRows({}, first, first + int(page.size()) - 1);
  for (history::Run& r : page) m_runs.push_back(std::move(r));
  endInsertRows();
}
