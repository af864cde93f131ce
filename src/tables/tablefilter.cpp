// The tables window's mask and owner filter, and the marks.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>

#include "catalogue/catalogue.h"
#include "platform/ui.h"
#include "tables/tableform.h"
#include "tables/tablemask.h"
#include "tables/tabletreemodel.h"
#include "tables/tableview.h"

void TTableForm::ApplyFilter() {
  // An owner index of 0 or less applies no owner filter.
  const QString owner = cbOwner->currentIndex() <= 0 ? QString() : cbOwner->currentText();
  std::optional<TTableMask> mask;
  if (!edTableNameMask->text().isEmpty()) {
    // The mask matches the beginning of a name.
    const QString text = edTableNameMask->text() + QLatin1Char('*');
    int position = 0;
    mask = TTableMask::Compile(text, &position);
    // A mask that does not compile shows its error at the failing position and leaves every
    // entry's Hidden as it was.
    if (!mask) {
      platform::showException(this, TTableMask::ErrorText(text, position));
      return;
    }
  }
  for (const auto& e : Catalogue.TableList)
    e->Hidden = (mask && !mask->Matches(e->Name)) || (!owner.isEmpty() && e->Owner != owner);
  TableModel->ApplyHidden();
  const TTableInfo* focused = FocusedTableInfo();
  // With the focus gone under the filter, the data side is emptied rather than keep showing a
  // hidden table.
  if (m_shown && !focused) {
    m_shown = nullptr;
    TableData->Clear();
  }
  ShowStatusBarInfo();
}

void TTableForm::SelectCurNode() {
  TTableInfo* info = FocusedTableInfo();
  if (!info) return;
  info->Selected = !info->Selected;
  const QModelIndex row = TableVT->currentIndex();
  // The whole row is reported changed, so every column's mark is redrawn.
  emit TableModel->dataChanged(row.siblingAtColumn(0), row.siblingAtColumn(TTableTreeModel::ColumnCount - 1));
}

void TTableForm::SelectNodes(bool Fl) {
  for (const auto& e : Catalogue.TableList) e->Selected = Fl;
  TableModel->EntriesChanged();
}

void TTableForm::FindSelectedNode(bool Back) {
  const int count = TableModel->EntryCount();
  const int from = TableModel->PositionOf(TableVT->currentIndex());
  const int step = Back ? -1 : 1;
  // With no focused entry the search starts before the first entry, or after the last when going
  // back.
  int pos = from < 0 ? (Back ? count : -1) : from;
  for (pos += step; pos >= 0 && pos < count; pos += step)
    if (TableModel->EntryInOrder(pos)->Selected) break;
  // When no marked entry lies in that direction, the focus stays where it was.
  if (pos < 0 || pos >= count) return;
  QModelIndex index = TableModel->IndexOfPosition(pos);
  if (!index.isValid()) {
    TableModel->Reveal(pos);
    index = TableModel->IndexOfPosition(pos);
  }
  TableVT->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  TableVT->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TTableForm::CopyKey() {
  // Nothing is copied when no entry has the focus.
  if (const TTableInfo* info = FocusedTableInfo()) QGuiApplication::clipboard()->setText(info->GetKey());
}
