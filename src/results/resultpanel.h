#pragma once
// The result panel under a query window's editor: the server's messages (memos) and the
// result grids of the last run, stacked in the order they came, laid out when the run ends
// and emptied before the next one. It knows nothing of the window around it: the window
// gives it the editor to drop column names on and listens to what it shows.
#include <QScrollArea>

#include <memory>
#include <vector>

#include "db/cursor.h"
#include "results/excelexport.h"
#include "results/plan.h"

class QLabel;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QVBoxLayout;
class THeldSet;
class TResultGrid;

class TResultPanel : public QScrollArea {
  Q_OBJECT
public:
  explicit TResultPanel(QWidget* parent);
  ~TResultPanel() override;

  // The result controls (message memos and grids) in the order of creation.
  QList<QWidget*> CompList;
  // The column type hint shown in a grid header, if any.
  QLabel* stHint = nullptr;
  // The header menu that every grid of the panel shares.
  QMenu* VTHeaderMenu = nullptr;
  // Where a column title dragged out of a grid types its name (the editor's text area).
  QWidget* DropTarget = nullptr;
  // The text last searched for in a grid; all grids of the window share it.
  QString SearchStr;

  // Shows the panel, laid out at most maxHeight high, or hides it and frees every control.
  void ShowPanel(bool AShow, int maxHeight = 0);
  // Appends a message to the memo that takes the run's messages, or to a new memo (an
  // error always gets its own, in red).
  void PrintMsg(const QString& Msg, bool FlError);
  // A grid for a result set; messages after it go into a new memo below it.
  void AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                     const std::vector<qsizetype>& longest);
  // A plan view for one statement's plan (results/planview.h); messages after it go into a
  // new memo below it.
  void AddPlan(std::unique_ptr<TPlan> plan);
  void FreeHint();
  // The panel's content as the export writes it: memo lines, each grid as the user sees it.
  std::vector<TExportBlock> ExportBlocks() const;
  // Writes the content into a new workbook in the temporary folder and opens it with the
  // desktop's application for it, also after a failure with what was written; failures go to
  // the error box.
  void ExportToExcel();
  // The focused grid's position ("Запись 3 из 10", its filter or sort) to StatusText; null
  // clears it.
  void VTShowStatus(TResultGrid* VT);
  static QString VTStatusText(TResultGrid* VT);
  // Ctrl+Alt+click on a result control removes it; true when the click was taken.
  bool ControlMouseDown(QWidget* control, QMouseEvent* e);
  // A grid's column title was dropped at a global point: its name goes to DropTarget when
  // the point lies there.
  bool DropColumnName(const QString& name, const QPoint& globalPos);

signals:
  void StatusText(const QString& text);
  // The panel was shown (true) or hidden and emptied (false).
  void Shown(bool shown);
  // A column name dropped on DropTarget.
  void TextDropped(const QString& text);
  // From a grid: the value viewer should show a value; Shift+F4 asks for the export.
  void ViewCellRequested(const QString& caption, const QString& typeName, const QString& text);
  void ExportRequested();
  // From a plan view: its text for the value viewer (XML or JSON), or to be saved to a file of
  // the kind suffix names.
  void PlanTextRequested(const QString& caption, const QString& text, bool xml);
  void PlanSaveRequested(const QString& text, const QString& suffix);

private:
  QVBoxLayout* Stack();
  void Append(QWidget* control);
  void FillPanel(QWidget* control, bool fill);
  void FreeControl(QWidget* control);

  QPlainTextEdit* m_memo = nullptr; // takes the next server messages; null opens a new one
};
