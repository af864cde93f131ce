#pragma once
// A result grid (VT): a table view over one held set, tuned as the query windows show
// results (TuneVT): cell focus, navy bold text, "null" in silver, the row marks' colours, a
// header whose columns can be resized, moved, described (the type hint) and dragged into
// the editor. The grid owns its model and so its held set.
#include <QTableView>

#include "results/resultmodel.h"

class TResultPanel;

class TResultGrid : public QTableView {
  Q_OBJECT
public:
  TResultGrid(TResultPanel* panel, std::unique_ptr<THeldSet> set, const QStringList& hints, QWidget* parent);

  TResultModel* Model() const { return m_model; }
  THeldSet& RecList() const { return m_model->RecList(); }
  // The row with the focus, or -1.
  qsizetype FocusedRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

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

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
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
};
