#pragma once
// The object tree's model: one top-level row per catalogue entry, read in place from the
// entry list, and below each row the entries that the object calls, created when the row is
// first expanded (the view's expanded signal asks for them, FetchCallees: the lookup may
// wait on the server, which must not happen inside the view's own layout). The same entry may show under many callers
// and again at top level, so the model keeps a small node per shown row that points at its entry.
#include <QAbstractItemModel>
#include <QFont>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

#include "catalogue/prcinfo.h"

class QTreeView;

class TPrcTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { ColName, ColOwner, ColCreated, ColModified, ColumnCount };

  explicit TPrcTreeModel(const TPrcList& list, QObject* parent = nullptr);
  ~TPrcTreeModel() override;

  // Shows the entries of the list, in list order, without children; lazyChildren gives
  // every row an expand button whose first use looks the callees up (FetchCallees).
  void Reset(bool lazyChildren);
  // Shows nothing; call before the list's entries go away.
  void Clear();

  // Looks up what an entry calls when a row of it is first expanded; false when the lookup
  // did not end (an error, or the user stopped it).
  std::function<bool(TPrcInfo*)> FindSubPrcs;
  // Whether the row's expand button is still on trust: nobody looked its callees up yet.
  bool CalleesPending(const QModelIndex& index) const;
  // Shows the entries the row's object calls under it, looked up unless the entry knows them.
  // After a failed lookup the row stays pending, and false is returned; index may be stale
  // by then (the lookup lets events run).
  bool FetchCallees(const QPersistentModelIndex& index);
  // The base font of the rows; marked entries show it in bold.
  void setFont(const QFont& font);

  TPrcInfo* Entry(const QModelIndex& index) const;

  // Top-level rows show the entries that are not Hidden, in the tree's order. After the
  // entries' Hidden flags changed, this shows the new set in one go: the rows that stay keep
  // their focus, expansion and children (hiding rows one by one in the view costs as much
  // for each row as matching its whole source).
  void ApplyHidden();
  // Every entry in the tree's order, hidden ones included.
  int EntryCount() const { return int(m_order.size()); }
  TPrcInfo* EntryInOrder(int position) const { return m_top[size_t(m_order[size_t(position)])].info; }
  // The place in that order of the entry a top-level row shows.
  int PositionOf(const QModelIndex& topLevel) const;
  // The top-level row of the entry; none while it is hidden.
  QModelIndex TopIndexOf(const TPrcInfo* entry) const;
  // Repaints every row that shows the entry (after it was re-read or marked).
  void PrcInfoChanged(TPrcInfo* info);
  // The text of a date column: empty for a date the server does not keep.
  static QString DateText(double days);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Orders the top-level rows; the entry list keeps its order. Any other column than the
  // four (-1) brings back the list order.
  void sort(int column, Qt::SortOrder order) override;

private:
  struct Node {
    TPrcInfo* info = nullptr;
    Node* parent = nullptr; // null at top level
    int row = 0;            // under the parent; at top level the entry's place in the list
    bool fetched = false;
    std::vector<std::unique_ptr<Node>> children;
  };

  Node* NodeOf(const QModelIndex& index) const { return static_cast<Node*>(index.internalPointer()); }
  int RowOf(const Node* node) const { return node->parent ? node->row : m_rowOf[size_t(node->row)]; }
  void NotifyChanged(Node* node, TPrcInfo* info);
  // Makes the shown rows from the order and the Hidden flags, moving the view's kept rows
  // along; inside the layout-change signals.
  void Relayout();

  const TPrcList& m_list;
  std::vector<Node> m_top;     // by place in the list
  std::vector<int> m_order;    // the tree's order, hidden entries included -> place in the list
  std::vector<int> m_rows;     // shown row -> place in the list
  std::vector<int> m_rowOf;    // place in the list -> shown row, -1 when hidden
  std::vector<int> m_position; // place in the list -> place in m_order
  bool m_lazy = false;
  QFont m_font;
  QFont m_boldFont;
};

// Paints the tree's rows: vertical grid lines, and the text colour of a function on the
// selected row (yellow while the tree has the focus, its own colour otherwise).
class TPrcTreeDelegate : public QStyledItemDelegate {
public:
  explicit TPrcTreeDelegate(QTreeView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  QTreeView* m_view;
};
