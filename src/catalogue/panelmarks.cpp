// The catalogue panel's marks (bold entries the user walks between) and the bookmarks of
// the name box.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

#include "catalogue/catalogue.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/prctreemodel.h"
#include "connection/connectionservice.h"
#include "platform/settingkeys.h"

using platform::settingkeys::bookmarksKey;

namespace {

// The item that equals text without regard to case, or -1.
int bookmarkOf(const QComboBox* box, const QString& text) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

} // namespace

void TCataloguePanel::SelectNode() {
  const QModelIndex focused = PrcVT->currentIndex();
  // Only top-level rows take marks.
  if (!focused.isValid() || focused.parent().isValid()) return;
  TPrcInfo* entry = PrcModel->Entry(focused);
  entry->Selected = !entry->Selected;
  SetSelCount(FSelCount + (entry->Selected ? 1 : -1));
  PrcModel->PrcInfoChanged(entry);
}

void TCataloguePanel::SelectAll(bool marked) {
  // Hidden entries too.
  for (const auto& entry : Catalogue.PrcList) entry->Selected = marked;
  SetSelCount(marked ? int(Catalogue.PrcList.size()) : 0);
  // Callee rows show the same entries: the whole view repaints.
  PrcVT->viewport()->update();
}

void TCataloguePanel::FindSelectedNode(bool Back) {
  const int count = PrcModel->EntryCount();
  if (count == 0) return;
  const QModelIndex start = PrcVT->currentIndex();
  QModelIndex top = start;
  while (top.parent().isValid()) top = top.parent();
  // Only top-level rows can hold the walk, so walking every row in the tree's order, hidden
  // ones included, comes down to the entries after the start, around the end, up to the
  // start. A callee row lies after its top-level row: forwards that row is met last,
  // backwards first.
  std::vector<int> order;
  order.reserve(size_t(count));
  const bool fromCallee = start.isValid() && start.parent().isValid();
  if (!start.isValid()) {
    for (int i = 0; i < count; ++i) order.push_back(Back ? count - 1 - i : i);
  } else {
    const int r = PrcModel->PositionOf(top);
    if (Back && fromCallee) order.push_back(r);
    for (int i = 1; i < count; ++i) order.push_back(Back ? (r - i + count) % count : (r + i) % count);
    if (!Back && fromCallee) order.push_back(r);
  }
  for (int position : order) {
    TPrcInfo* entry = PrcModel->EntryInOrder(position);
    if (!entry->Selected) continue;
    // A hidden entry shows while it has the focus.
    FocusEntry(entry);
    return;
  }
  if (!start.isValid()) return;
  FocusNode(start);
  PrcVT->scrollTo(start, QAbstractItemView::PositionAtCenter);
}

void TCataloguePanel::BookmarksLoad() {
  const platform::Settings& settings = platform::Settings::instance();
  if (settings.hasKey(bookmarksKey())) {
    QStringList names = settings.valueNames(bookmarksKey());
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    cbPrcName->addItems(names);
  }
  cbPrcName->setCurrentIndex(-1);
  SetComboWidth(cbPrcName);
}

void TCataloguePanel::BookmarksSave() {
  platform::Settings& settings = platform::Settings::instance();
  {
    // One rewrite of the store for the whole key.
    platform::Settings::Batch batch(settings);
    settings.deleteKey(bookmarksKey());
    settings.createKey(bookmarksKey());
    for (int i = 0; i < cbPrcName->count(); ++i)
      settings.writeString(bookmarksKey(), cbPrcName->itemText(i), QString());
  }
  SetComboWidth(cbPrcName);
}

void TCataloguePanel::mnAddBookmarkClick() {
  const QString text = cbPrcName->currentText();
  if (text.isEmpty() || bookmarkOf(cbPrcName, text) >= 0) return;
  int place = 0;
  while (place < cbPrcName->count() && cbPrcName->itemText(place).compare(text, Qt::CaseInsensitive) < 0) ++place;
  cbPrcName->insertItem(place, text);
  // Inserting must not change what the box shows.
  cbPrcName->setEditText(text);
  BookmarksSave();
}

void TCataloguePanel::mnDeleteBookmarkClick() {
  const QString text = cbPrcName->currentText();
  const int item = bookmarkOf(cbPrcName, text);
  if (item < 0) return;
  cbPrcName->removeItem(item);
  cbPrcName->setEditText(text);
  BookmarksSave();
}

bool TCataloguePanel::IsBookmark() const { return bookmarkOf(cbPrcName, cbPrcName->currentText()) >= 0; }
