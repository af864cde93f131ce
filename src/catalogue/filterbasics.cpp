// The two pieces of the catalogue filter that loading needs: switching the filter off and
// fitting a combo box's drop-down list to its items.
#include <QAbstractItemView>
#include <QComboBox>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

#include "app/mainform.h"
#include "catalogue/prctreemodel.h"

void TMainForm::ResetFilter() {
  Filter.IsOn = false;
  btnFilter->setChecked(false);
  // With the filter off every row shows (the owner choice joins in once the filter does).
  for (int row = 0; row < PrcModel->rowCount(); ++row)
    if (PrcVT->isRowHidden(row, QModelIndex())) PrcVT->setRowHidden(row, QModelIndex(), false);
  ShowStatusBarInfo();
}

void TMainForm::SetComboWidth(QComboBox* ACombo) {
  const QFontMetrics metrics(ACombo->font());
  int widest = 0;
  for (int i = 0; i < ACombo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(ACombo->itemText(i)));
  if (ACombo->width() < widest + 24) ACombo->view()->setMinimumWidth(widest + 24);
}
