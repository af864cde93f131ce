#pragma once
// The tables window ("Таблицы"): the catalogue's list of tables and views in a tree that a
// name mask and an owner narrow, with the user's marks, and on the right the data side
// (TTableData) showing the focused entry. One instance, made with the main window and
// hidden until asked for; the list belongs to the catalogue, the window only shows it, anew
// each time the catalogue's load read it (TCatalogueLoad::TablesLoaded).
#include <QWidget>

#include "results/tabledata.h"

class QComboBox;
class QMenu;
class QSplitter;
class StatusPanels;
class TCatalogue;
class TCatalogueLoad;
class TCommandTable;
class TConnectionService;
class TMaskEdit;
class TTableInfo;
class TTableTreeModel;
class TTableVT;

class TTableForm : public QWidget {
  Q_OBJECT
public:
  TTableForm(TCatalogueLoad& load, TConnectionService& connection, QWidget* parent = nullptr);
  ~TTableForm() override;

  TCatalogue& Catalogue;

  QWidget* PanelList = nullptr;
  TMaskEdit* edTableNameMask = nullptr;
  QComboBox* cbOwner = nullptr;
  TTableVT* TableVT = nullptr;
  TTableTreeModel* TableModel = nullptr;
  StatusPanels* StatusBar = nullptr;
  QSplitter* Splitter = nullptr;
  TTableData* TableData = nullptr;
  QMenu* MenuTable = nullptr;

  // Its commands (section "tables" of the keys file): Shift+Esc hides it, F5 reloads the
  // focused entry's data, Esc stops a fetch; the list's menu items have no key. The tree's
  // keys are TTableVT's, the grid's TDataGrid's.
  TCommandTable& Commands();

  // Empties the tree (and its sort column), the owner box and the data side, and closes.
  void ClearContent();
  // Shows the entries that pass the mask and the owner; an invalid mask is reported and
  // changes nothing.
  void ApplyFilter();
  void ShowStatusBarInfo();
  void edTableNameMaskDblClick();

  // Marks: flips the focused entry's mark; marks or unmarks every entry, hidden ones too;
  // focuses the nearest marked entry before (Back) or after the focused one in the tree's
  // order, hidden ones included, without wrapping.
  void SelectCurNode();
  void SelectNodes(bool Fl);
  void FindSelectedNode(bool Back);
  // Ctrl+C: the focused entry's key to the clipboard.
  void CopyKey();

  TTableInfo* FocusedTableInfo() const;

signals:
  // The data side's information items: a new query window holds the statement and runs it,
  // or holds the view's definition.
  void RunRequested(const QString& sql);
  void DefinitionShown(const QString& text);

protected:
  void showEvent(QShowEvent* event) override;

private:
  // After the catalogue load read the list: the tree's rows, the owner box, the status.
  void LoadTblList();
  void CreateControls();
  void CreateCommands();
  void SetupTableVT();
  void TableVTChange(const QModelIndex& current);
  // The focused entry as the data side knows it; null without one.
  const TTableRef* FocusedRef();

  TCommandTable* m_commands = nullptr;
  TTableRef m_ref;
  // The entry whose data the data side shows.
  const TTableInfo* m_shown = nullptr;
};
