#pragma once
// A result grid (VT): a table view over one held set, tuned as the query windows show
// results (TuneVT): cell focus, navy bold text, "null" in silver, the row marks' colours, a
// header whose columns can be resized, moved, described (the type hint) and dragged into
// the editor. The grid owns its model and so its held set.
#include <QTableView>

#include "results/resultmodel.h"

class QMenu;

class TResultPanel;

class TResultGrid : public QTableView {
  Q_OBJECT
public:
  TResultGrid(TResultPanel* panel, std::unique_ptr<THeldSet> set, const QStringList& hints, QWidget* parent);

  TResultModel* Model() const { return m_model; }
  THeldSet& RecList() const { return m_model->RecList(); }
  // The visible row with the focus (the model's row), or -1; -1 too while a search has put
  // the focus on a row the filter hides.
  qsizetype FocusedRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
  // The held row and the column with the focus, hidden rows included; -1 when none.
  qsizetype FocusedHeldRow() const;
  int FocusedColumn() const;

  // The operations of the keys and the cell menu (VTPopupMenu); each works on this grid.
  void VTCopyValue();
  void VTCopySel();
  void VTSelectFocusedNode();
  void VTSelectAll(bool on);
  void VTStartSearch();
  void VTFindStr(bool Back);
  void VTFilterByValue();
  void VTResetFilter();
  void VTSortBy(int column);
  void VTMonoSpaced();
  void VTFocusEdgeRow(bool last);
  // Opens the focused cell in the value viewer (Enter, double click).
  void VTNodeDblClick();
  // The cell menu as it is about to open: checks and enabled items set for this grid.
  QMenu* VTPopupMenu();

  // Sets the column widths from the longest text seen in each column (in characters).
  void SetColumnWidths(const std::vector<qsizetype>& longest);
  // The height the grid needs for rows rows and its header.
  int HeightFor(int rows) const;
  int RowHeight() const;

  // The column under a header point, or -1.
  int HeaderColumnAt(const QPoint& headerPos) const;

  // Menu of the header: a right click opens the panel's VTHeaderMenu for this grid.
  void VTHeaderMenuPopup(const QPoint& headerPos);
  void VTHeaderMenuClick(int column);
  void mnVTHeaderCopyClick();

signals:
  // The value viewer should show text, captioned with the column's name and type.
  void ViewCellRequested(const QString& caption, const QString& typeName, const QString& text);
  // Shift+F4: export every result grid of the window.
  void ExportRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
  void TuneVT();
  void VTHeaderMouseMove(const QPoint& headerPos);
  void VTHeaderClick(int column, Qt::MouseButton button);
  bool VTHeaderDraggedOut(const QPoint& headerPos);

  TResultPanel* m_panel;
  TResultModel* m_model;
  int m_pressedSection = -1; // the header section a drag may carry out
  QPoint m_pressPos;
  QPoint m_menuPos; // where the header menu was opened, in header coordinates
  bool m_replaying = false;
  // A search may focus a row the filter hides; the view cannot hold it as its current cell.
  qsizetype m_hiddenRow = -1;
  int m_hiddenColumn = -1;
  QMenu* m_popup = nullptr;
};
