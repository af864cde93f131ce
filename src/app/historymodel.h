#pragma once
// The runs a history search found, read a page at a time as the list scrolls (the file may
// hold a million).
#include <QAbstractTableModel>

#include <vector>

#include "history/run.h"
#include "history/store.h"

class THistoryModel : public QAbstractTableModel {
public:
  explicit THistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

  // How the list writes a run's start.
  static QString StartedText(const QDateTime& started);

  // Reads the first page of what the filter finds in store (null: nothing).
  void Reset(const history::Store* store, const history::Filter& filter);
  const history::Run& RunAt(int row) const { return m_runs[size_t(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

private:
  const history::Store* m_store = nullptr;
  history::Filter m_filter;
  std::vector<history::Run> m_runs;
  bool m_more = false;
};
