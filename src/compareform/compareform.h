#pragma once
// The compare window ("Сравнение списков"): the objects that differ between two object
// lists, A (before) and B (after), with their kind, owner, name and both dates; narrowed by
// kind and by a part of the name, sorted by any column, copied and exported; below it the
// focused object's two sources side by side. The options (blanks, line ends, header names)
// are kept in the settings and apply at once. The window owns both lists: it outlives any
// reload of the catalogue it was opened from.
#include <QMainWindow>

#include <memory>

#include "compare/comparison.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeView;
class StatusPanels;
class TCompareModel;
class TDiffView;

class TCompareForm : public QMainWindow {
  Q_OBJECT
public:
  TCompareForm(std::unique_ptr<TCompareSide> a, std::unique_ptr<TCompareSide> b, QWidget* parent = nullptr);
  ~TCompareForm() override;

  QLabel* lbSides = nullptr;
  // What makes the comparison doubtful, in red; hidden when nothing does.
  QLabel* lbWarning = nullptr;
  QComboBox* cbKind = nullptr;
  QLineEdit* edName = nullptr;
  QSplitter* Splitter = nullptr;
  QTreeView* CompareVT = nullptr;
  TCompareModel* Model = nullptr;
  TDiffView* DiffView = nullptr;
  StatusPanels* StatusBar = nullptr;

  QAction* actIgnoreSpace = nullptr;   // Alt+1
  QAction* actIgnoreEol = nullptr;     // Alt+2
  QAction* actIgnoreHeader = nullptr;  // Alt+3
  QAction* actShowDiff = nullptr;      // Enter in the list
  QAction* actNextChange = nullptr;    // Alt+Down
  QAction* actPrevChange = nullptr;    // Alt+Up
  QAction* actOtherSide = nullptr;     // F6
  QAction* actToList = nullptr;        // Esc in the sources
  QAction* actFindName = nullptr;      // Ctrl+F
  QAction* actCopyList = nullptr;      // Ctrl+C in the list
  QAction* actExportToExcel = nullptr; // Shift+F4
  QAction* actClose = nullptr;         // Shift+Esc

  const TCompareSide& SideA() const { return *m_a; }
  const TCompareSide& SideB() const { return *m_b; }
  const TComparison& Comparison() const { return m_comparison; }
  TCompareOptions Options() const;

  // The query windows' font and paper for the sources.
  void SetLook(const QFont& font, const QColor& paper);
  // Shows the sources of the list's current row and gives them the keyboard.
  void ShowDiffOfCurrent();
  // The list as text (the shown rows, tab-separated) on the clipboard.
  void CopyList();
  void ExportToExcel();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void CreateActions();
  void CreateControls();
  // Compares again with the options of the check boxes (kept in the settings), keeping the
  // current object.
  void Recompare();
  void ShowCounts();
  void ShowSides();
  QString CurrentKey() const;
  void FocusKey(const QString& key);

  std::unique_ptr<TCompareSide> m_a, m_b;
  TComparison m_comparison;
  // The key of the object whose sources are shown, to show it again after a new comparison.
  QString m_shownKey;
  bool m_shown = false;
};
