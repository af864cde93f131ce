#pragma once
// Driving the main window's catalogue in tests: connecting and loading as the user does, and
// reading what the tree shows.
#include <QApplication>
#include <QTreeView>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/prctreemodel.h"

inline void connectAndLoad(TMainForm& f, const QString& connection, bool functions = true, bool procedures = true,
                           bool system = false) {
  f.Connection.LoadOptions.LoadPrc = procedures;
  f.Connection.LoadOptions.LoadFun = functions;
  f.Connection.LoadOptions.LoadSys = system;
  f.Connection.DB.open(connection);
  f.LoadObjList();
  f.Connection.OnConnectStateChanged();
}

// The shown rows' keys, top level, in the tree's order.
inline QStringList shownKeys(TMainForm& f) {
  QStringList out;
  for (int row = 0; row < f.CataloguePanel->PrcModel->rowCount(); ++row)
    out << f.CataloguePanel->PrcModel->Entry(f.CataloguePanel->PrcModel->index(row, 0))->GetKey();
  return out;
}

// The top-level row of the entry with the key; none when it is hidden.
inline QModelIndex rowOf(TMainForm& f, const QString& key) {
  for (int row = 0; row < f.CataloguePanel->PrcModel->rowCount(); ++row) {
    const QModelIndex i = f.CataloguePanel->PrcModel->index(row, 0);
    if (f.CataloguePanel->PrcModel->Entry(i)->GetKey() == key) return i;
  }
  return {};
}

// Shown and active, so that the keyboard focus is where the user would see it.
inline void showActive(TMainForm& f) {
  f.show();
  QApplication::setActiveWindow(&f);
  QVERIFY(QTest::qWaitForWindowActive(&f));
}

// Expanded nodes of the tree under parent, at any depth.
inline int expandedCount(QTreeView* vt, const QModelIndex& parent = {}) {
  int n = 0;
  for (int row = 0; row < vt->model()->rowCount(parent); ++row) {
    const QModelIndex i = vt->model()->index(row, 0, parent);
    if (vt->isExpanded(i)) n += 1 + expandedCount(vt, i);
  }
  return n;
}
