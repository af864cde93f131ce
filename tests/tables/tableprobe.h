#pragma once
// Driving the tables window in tests as the user drives it: connecting and loading, Ctrl+F1,
// the mask, the focused row, the titles of the list and of the data grid; and reading what
// the list and the data side show.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

#include "app/mainform.h"
#include "common/statuspanels.h"
#include "results/resultmodel.h"
#include "results/tabledata.h"
#include "tables/tableform.h"
#include "tables/tabletreemodel.h"
#include "tables/tableview.h"

namespace tableprobe {

// Keys to the focused widget of the active window, where the user's keys go.
inline void keys(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, mods);
}

inline void connectAndLoad(TMainForm& f, const QString& connection, bool tables = true, bool views = true,
                           bool procedures = true) {
  f.Connection.LoadOptions.LoadPrc = procedures;
  f.Connection.LoadOptions.LoadFun = procedures;
  f.Connection.LoadOptions.LoadTable = tables;
  f.Connection.LoadOptions.LoadView = views;
  f.Connection.LoadOptions.LoadSys = false;
  f.show();
  QApplication::setActiveWindow(&f);
  QVERIFY(QTest::qWaitForWindowActive(&f));
  f.Connection.DB.open(connection);
  f.LoadObjList();
  f.Connection.OnConnectStateChanged();
}

inline TTableForm& tables(TMainForm& f) { return *f.TableForm; }

// The shown rows' keys in the tree's order.
inline QStringList shownKeys(TMainForm& f) {
  QStringList out;
  TTableTreeModel* m = tables(f).TableModel;
  for (int row = 0; row < m->rowCount(); ++row) out << m->Entry(m->index(row, 0))->GetKey();
  return out;
}

inline QStringList shownNames(TMainForm& f) {
  QStringList out;
  TTableTreeModel* m = tables(f).TableModel;
  for (int row = 0; row < m->rowCount(); ++row) out << m->Entry(m->index(row, 0))->Name;
  return out;
}

inline QModelIndex rowOf(TMainForm& f, const QString& key) {
  TTableTreeModel* m = tables(f).TableModel;
  for (int row = 0; row < m->rowCount(); ++row)
    if (m->Entry(m->index(row, 0))->GetKey() == key) return m->index(row, 0);
  return {};
}

inline const TTableInfo* entryOf(TMainForm& f, const QString& key) {
  for (const auto& e : f.Catalogue.TableList)
    if (e->GetKey() == key) return e.get();
  return nullptr;
}

inline QString status(TMainForm& f) { return tables(f).StatusBar->panelText(0); }

// Brings the tables window forward with Ctrl+F1 from the main window, as the user does.
inline void showTables(TMainForm& f) {
  if (QApplication::activeWindow() != &tables(f)) {
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    keys(Qt::Key_F1, Qt::ControlModifier);
  }
  QTRY_COMPARE(QApplication::activeWindow(), &tables(f));
}

// Types the mask into the mask edit, emptied first by a double click.
inline void typeMask(TMainForm& f, const QString& text) {
  TTableForm& t = tables(f);
  QTest::mouseDClick(t.edTableNameMask, Qt::LeftButton);
  QCOMPARE(t.edTableNameMask->text(), QString());
  t.edTableNameMask->setFocus();
  QCOMPARE(QApplication::focusWidget(), t.edTableNameMask);
  for (QChar c : text) {
    // Qt Test knows keys of ASCII only; other letters come as text, as an input method sends
    // them.
    if (c.unicode() < 128) QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Focuses the entry's row in the tree, which shows its data on the data side.
inline void focusRow(TMainForm& f, const QString& key) {
  TTableForm& t = tables(f);
  const QModelIndex i = rowOf(f, key);
  QVERIFY2(i.isValid(), qPrintable(key));
  t.TableVT->setFocus();
  t.TableVT->setCurrentIndex(i);
  QCOMPARE(QApplication::focusWidget(), t.TableVT);
}

inline void clickHeader(TMainForm& f, int section) {
  QHeaderView* h = tables(f).TableVT->header();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 10, 5));
}

// --- the data side ---

// A click on a column title where the user's mouse lands: the header's viewport.
inline void ClickTitle(TTableData& data, const QString& column) {
  QHeaderView* header = data.DBGrid->horizontalHeader();
  const int c = int(data.DataModel()->RecList().ColList.indexOf(column));
  QVERIFY(c >= 0);
  const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  // Well apart, so that no two clicks make a double click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
}

inline QString Cell(TTableData& data, int row, const QString& column) {
  return data.DataModel()->VTGetText(row, int(data.DataModel()->RecList().ColList.indexOf(column)));
}

// One column as the grid shows it, top to bottom.
inline QStringList Column(TTableData& data, const QString& column) {
  QStringList out;
  for (int row = 0; row < data.DataModel()->rowCount(); ++row) out << Cell(data, row, column);
  return out;
}

} // namespace tableprobe
