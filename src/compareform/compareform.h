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
class TCommandTable;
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

  // Its commands (section "compare" of the keys file): Alt+1..3 the options, Enter in the
  // list its sources, Alt+Down/Alt+Up the next and previous change, F6 the other side, Esc in
  // the sources back to the list, Ctrl+F the name box, Ctrl+C in the list the list as text,
  // Shift+F4 the export, Shift+Esc closes.
  TCommandTable& Commands();

  const TCompareSide& SideA() const { return *m_a; }
  const TCompareSide& SideB() const { return *m_b; }
  const TComparison& Comparison() const { return m_comparison; }
  TCompareOptions Options() const;

  // The query windows' font and paper for the sources.
  void SetLook(const QFont& font, const QColor& paper);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void CreateActions();
  // Shows the sources of the list's current row and gives them the keyboard.
  void ShowDiffOfCurrent();
  // Alt+Down and Alt+Up: in the sources the next or previous change; from the list the
  // shown object's first change.
  void WalkChanges(bool forward);
  // The list as text (the shown rows, tab-separated) on the clipboard.
  void CopyList();
  void ExportToExcel();
  void CreateControls();
  // Compares again with the options of the check boxes (kept in the settings), keeping the
  // current object.
  void Recompare();
  void ShowCounts();
  void ShowSides();
  QString CurrentKey() const;
  void FocusKey(const QString& key);

  TCommandTable* m_commands = nullptr;
  std::unique_ptr<TCompareSide> m_a, m_b;
  TComparison m_comparison;
  // The key of the object whose sources are shown, to show it again after a new comparison.
  QString m_shownKey;
  bool m_shown = false;
};
