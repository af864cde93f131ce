// The result panel and its grids as the user sees and handles them: heights, removing a
// control, the header's type hint, menu and drag into the editor, column widths, cell
// colours, the in-place editor and the memo keys. Against the test PostgreSQL.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWidgetAction>
#include <QWindow>
#include <QtTest>

#include "app/mainform.h"
#include "resultprobe.h"
#include "results/columnpicker.h"
#include "testenv.h"

using probe::Describe;
using probe::Run;

namespace {

TResultGrid* gridAt(TEditForm* w, int i) { return qobject_cast<TResultGrid*>(w->Panel->CompList.value(i)); }

// The mouse reaches a header through its viewport, where its titles are drawn.
QWidget* titles(TResultGrid* grid) { return grid->horizontalHeader()->viewport(); }

QPoint sectionCentre(TResultGrid* grid, int column) {
  QHeaderView* h = grid->horizontalHeader();
  return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
}

// A move of the mouse with no button held (what QTest::mouseMove does not always deliver).
void hover(QWidget* w, QPoint pos) {
  QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

QString notices(int n) {
  return QString("do $$ begin for i in 1..%1 loop raise notice 'line %', i; end loop; end $$").arg(n);
}

// How much a font darkens a line of text: a bold face draws heavier strokes than the
// regular one, not only wider letters.
int ink(const QFont& font, const QString& text) {
  QImage image(QFontMetrics(font).horizontalAdvance(text) + 8, QFontMetrics(font).height() + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(4, 4 + QFontMetrics(font).ascent(), text);
  p.end();
  int sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
  return sum;
}

QString manyColumns(int n) {
  QStringList columns;
  for (int i = 1; i <= n; ++i)
    columns << QString("%1 as \"%2%3\"").arg(i).arg(i % 2 ? "c" : "C").arg(i, 3, 10, QChar('0'));
  return "select " + columns.join(", ");
}

} // namespace

class TestGrid : public QObject {
  Q_OBJECT

  TMainForm* m_main = nullptr;
  TEditForm* m_w = nullptr;

private slots:
  void initTestCase() {
    m_w = probe::OpenQueryWindow(m_main, "tvx_results_grid", 900);
    QVERIFY(m_w);
  }
  void cleanupTestCase() { delete m_main; }
  void init() {
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
  }

  void heights_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<int>>("gridRows"); // rows each grid is made high for; -1 for a memo
    QTest::addColumn<bool>("cappedAtTwoThirds");
    QTest::newRow("one small grid") << "select g from generate_series(1, 5) g" << QList<int>{5, -1} << false;
    QTest::newRow("one tall grid") << "select g from generate_series(1, 1000) g" << QList<int>{1000, -1} << true;
    QTest::newRow("three grids of 100 rows")
        << "select g from generate_series(1, 100) g; select g from generate_series(1, 100) g;"
           "select g from generate_series(1, 100) g"
        << QList<int>{16, -1, 16, -1, 16, -1} << true;
  }
  void heights() {
    QFETCH(QString, sql);
    QFETCH(QList<int>, gridRows);
    QFETCH(bool, cappedAtTwoThirds);
    QVERIFY(Run(m_w, sql));
    QCOMPARE(m_w->Panel->CompList.size(), gridRows.size());
    int sum = 0;
    int memos = 0;
    for (int i = 0; i < gridRows.size(); ++i) {
      if (gridRows[i] >= 0) sum += gridAt(m_w, i)->HeightFor(gridRows[i]);
      else
        memos += m_w->Panel->CompList[i]->minimumHeight(); // a statement's figures: fixed
    }
    sum += memos;
    const int twoThirds = m_w->findChild<QWidget*>("MainPanel")->height() * 2 / 3;
    QCOMPARE(m_w->Panel->height(), qMin(sum, twoThirds));
    QCOMPARE(m_w->Panel->height() == twoThirds, cappedAtTwoThirds);
    QTRY_VERIFY(m_w->Panel->widget()->height() > 0);
    if (gridRows.size() == 2) {
      // The single grid fills the panel but for its figures, and has the focus.
      QCOMPARE(gridAt(m_w, 0)->height() + memos, m_w->Panel->viewport()->height());
      QVERIFY(gridAt(m_w, 0)->hasFocus());
    } else {
      for (int i = 0; i < gridRows.size(); i += 2) QCOMPARE(gridAt(m_w, i)->height(), gridAt(m_w, i)->HeightFor(16));
      QVERIFY(m_w->Panel->verticalScrollBar()->maximum() > 0);
    }
  }

  void memoOfTwentyMessages() {
    QVERIFY(Run(m_w, "do $$ begin for i in 1..20 loop raise notice 'line %', i; end loop; end $$"));
    auto* memo = qobject_cast<QPlainTextEdit*>(m_w->Panel->CompList.value(0));
    QVERIFY(memo);
    QCOMPARE(memo->document()->blockCount(), 20);
    QCOMPARE(m_w->Panel->height(),
             qMin(17 * memo->fontMetrics().lineSpacing(), m_w->findChild<QWidget*>("MainPanel")->height() * 2 / 3));
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Its keys: Ctrl+A selects all, Ctrl+E runs again, Shift+Esc closes the panel.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(memo->textCursor().selectedText().count(QChar::ParagraphSeparator), 19);
    m_w->SynEdit->setText("select 7 as n");
    QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(!m_w->IsRunning());
    QCOMPARE(Describe(m_w), (QStringList{"grid n: 7", "green: Строк: 1 (t)"}));
    QVERIFY(Run(m_w, "do $$ begin raise notice 'x'; end $$"));
    QTest::keyClick(m_w->Panel->CompList.value(0), Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(m_w->Panel->CompList.isEmpty());
    QVERIFY(!m_w->Panel->isVisible());
    QVERIFY(!testenv::action(m_w, "actCloseRes")->isEnabled());
  }

  void shortMemosShowEveryLine_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("memoIndex");
    QTest::addColumn<int>("lines");
    QTest::newRow("one message alone") << notices(1) << 0 << 1;
    QTest::newRow("two messages alone") << notices(2) << 0 << 2;
    QTest::newRow("sixteen messages alone") << notices(16) << 0 << 16;
    // Under a grid, its figures come first.
    QTest::newRow("a message under a grid") << "select 1 as a; " + notices(1) << 1 << 2;
    QTest::newRow("two messages between grids") << "select 1 as a; " + notices(2) + "; select 2 as b" << 1 << 3;
  }
  void shortMemosShowEveryLine() {
    QFETCH(QString, sql);
    QFETCH(int, memoIndex);
    QFETCH(int, lines);
    QVERIFY(Run(m_w, sql));
    auto* memo = qobject_cast<QPlainTextEdit*>(m_w->Panel->CompList.value(memoIndex));
    QVERIFY(memo);
    QCOMPARE(memo->document()->blockCount(), lines);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QTest::qWait(20); // the panel's layout settles
    QVERIFY(memo->height() >= (lines + 1) * memo->fontMetrics().lineSpacing());
    // Every line in the memo's view, and the panel, far from two thirds of the window, has
    // nothing to scroll either.
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    QVERIFY2(memo->cursorRect(end).bottom() < memo->viewport()->height(),
             qPrintable(QString("%1 >= %2").arg(memo->cursorRect(end).bottom()).arg(memo->viewport()->height())));
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QCOMPARE(m_w->Panel->verticalScrollBar()->maximum(), 0);
    QVERIFY(m_w->Panel->widget()->height() <= m_w->Panel->viewport()->height());
  }

  void memosAreBoldInEveryWindow() {
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    for (TEditForm* w : {m_main->EditForm, m_w}) {
      QVERIFY(Run(w, "do $$ begin raise notice 'Выполнено'; end $$"));
      auto* memo = qobject_cast<QPlainTextEdit*>(w->Panel->CompList.value(0));
      QVERIFY(memo);
      QFont regular = memo->font();
      regular.setBold(false);
      const QString text = memo->toPlainText();
      const int bold = ink(memo->font(), text), plain = ink(regular, text);
      QVERIFY2(bold > plain * 6 / 5, qPrintable(QString("%1: %2 against %3 regular, %4")
                                                    .arg(w->objectName(), QString::number(bold), QString::number(plain),
                                                         QFontInfo(memo->font()).family())));
    }
    m_main->hide();
  }

  void ctrlAltClickRemoves() {
    QVERIFY(Run(m_w, "select 1 as a; select 2 as b"));
    QPointer<QWidget> first = m_w->Panel->CompList[0];
    QTest::mouseClick(gridAt(m_w, 0)->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, {5, 5});
    QTRY_VERIFY(!first);
    QCOMPARE(Describe(m_w), (QStringList{"green: Строк: 1 (t)", "grid b: 2", "green: Строк: 1 (t)"}));
    // The figures go the same way; the grid left alone fills the panel and has the focus.
    for (int i : {2, 0}) {
      auto* memo = qobject_cast<QPlainTextEdit*>(m_w->Panel->CompList[i]);
      QVERIFY(memo);
      QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, {5, 5});
    }
    QCOMPARE(Describe(m_w), QStringList{"grid b: 2"});
    QVERIFY(gridAt(m_w, 0)->hasFocus());
    QTRY_COMPARE(gridAt(m_w, 0)->height(), m_w->Panel->viewport()->height());
    // A plain click removes nothing; Ctrl+Alt+click on the last control closes the panel.
    QTest::mouseClick(gridAt(m_w, 0)->viewport(), Qt::LeftButton, Qt::ControlModifier, {5, 5});
    QCOMPARE(m_w->Panel->CompList.size(), 1);
    QTest::mouseClick(gridAt(m_w, 0)->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, {5, 5});
    QVERIFY(m_w->Panel->CompList.isEmpty());
    QVERIFY(!m_w->Panel->isVisible());
  }

  void typeHint() {
    QVERIFY(Run(m_w, "select 'x'::varchar(50) as name, 12.5::numeric(18,2) as amount, 1 as id"));
    TResultGrid* grid = gridAt(m_w, 0);
    const QStringList expected{"VarWChar [50]", "Numeric [18.2]", "Integer [10]"};
    for (int c = 0; c < 3; ++c) {
      // The first move frees the hint of another column, the next one shows this one's.
      hover(titles(grid), sectionCentre(grid, c));
      hover(titles(grid), sectionCentre(grid, c) + QPoint(1, 0));
      QVERIFY(m_w->Panel->stHint);
      QCOMPARE(m_w->Panel->stHint->text(), expected[c]);
      QCOMPARE(m_w->Panel->stHint->x(), grid->horizontalHeader()->sectionViewportPosition(c) + 1);
    }
    hover(grid->viewport(), {5, 5});
    QVERIFY(!m_w->Panel->stHint);
  }

  // The hint lies over the title it describes, yet the mouse still reaches the title: after a
  // hover, a click sorts and a right click opens the header menu. The events go through the
  // window, which hands them to the widget under the pointer, as a user's do.
  void hintLetsTheTitleBeClicked() {
    // Within the screen: a menu that the screen's edge pushes back under the pointer is
    // closed by the click's own release.
    m_w->resize(1000, 700);
    QVERIFY(Run(m_w, "select 'x'::text as t, 1 as n, 2 as m"));
    TResultGrid* grid = gridAt(m_w, 0);
    QWindow* window = m_w->window()->windowHandle();
    QVERIFY(window);
    auto at = [&](int c) { return titles(grid)->mapTo(m_w->window(), sectionCentre(grid, c)); };
    for (int c : {1, 0}) {
      QTest::mouseMove(window, at(c) + QPoint(0, 1));
      QTest::mouseMove(window, at(c));
      QTRY_VERIFY(m_w->Panel->stHint);
      QCOMPARE(m_w->Panel->stHint->property("column").toInt(), c);
      QVERIFY(m_w->Panel->stHint->geometry().contains(grid->mapFrom(m_w->window(), at(c))));
      QTest::mouseClick(window, Qt::LeftButton, {}, at(c));
      QCOMPARE(grid->Model()->SortColumn(), c);
      QTest::mouseMove(window, at(c) + QPoint(1, 0));
      QTest::mouseClick(window, Qt::RightButton, {}, at(c));
      QMenu* menu = m_w->Panel->VTHeaderMenu;
      QTRY_VERIFY(menu->isVisible());
      menu->close();
    }
    m_w->resize(1000, 900);
  }

  void columnWidths() {
    QVERIFY(Run(m_w, "select 'ab' as a_rather_long_column_name, repeat('W', 500) as wide, 'abcdef' as x"));
    TResultGrid* grid = gridAt(m_w, 0);
    const QFontMetrics header(grid->horizontalHeader()->font());
    QCOMPARE(grid->columnWidth(0), header.horizontalAdvance("a_rather_long_column_name") + 32);
    QCOMPARE(grid->columnWidth(1), 400);
    QCOMPARE(grid->columnWidth(2),
             qMax(6 * grid->fontMetrics().horizontalAdvance('O'), header.horizontalAdvance("x") + 32));
  }

  void headerMenu() {
    QVERIFY(Run(m_w, manyColumns(90)));
    TResultGrid* grid = gridAt(m_w, 0);
    QTest::mousePress(titles(grid), Qt::RightButton, {}, sectionCentre(grid, 1));
    QMenu* menu = m_w->Panel->VTHeaderMenu;
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().first()->text(), "Копировать");
    QCOMPARE(menu->defaultAction(), menu->actions().first());
    auto* picker = menu->findChild<TColumnPicker*>();
    QVERIFY(picker);
    QCOMPARE(picker->MenuColumns(), 3);
    QCOMPARE(picker->Items().size(), 90);
    // Sorted without regard to case: c001, C002, c003, ...
    QCOMPARE(picker->Items()[0].caption, "c001");
    QCOMPARE(picker->Items()[1].caption, "C002");
    picker->Pick(41);
    QVERIFY(!menu->isVisible());
    QCOMPARE(grid->currentIndex().column(), 41);

    // "Копировать" copies the caption of the column the menu was opened on.
    QTest::mousePress(titles(grid), Qt::RightButton, {}, sectionCentre(grid, 1));
    QTRY_VERIFY(menu->isVisible());
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(QApplication::clipboard()->text(), "C002");
  }

  void dragColumnNameIntoEditor() {
    QVERIFY(Run(m_w, "select 1 as first_col, 2 as second_col"));
    TResultGrid* grid = gridAt(m_w, 0);
    m_w->SynEdit->setText("select  from t");
    m_w->SynEdit->setSelection(0, 7, 0, 7);
    QHeaderView* header = grid->horizontalHeader();
    QWidget* area = titles(grid);
    const QPoint press = sectionCentre(grid, 1);
    const QPoint overEditor = area->mapFrom(m_w, m_w->SynEdit->viewport()->mapTo(m_w, QPoint(40, 10)));
    QTest::mousePress(area, Qt::LeftButton, {}, press);
    QTest::mouseMove(area, press + QPoint(0, -20));
    QTest::mouseMove(area, overEditor);
    QTest::mouseRelease(area, Qt::LeftButton, {}, overEditor);
    QCOMPARE(m_w->SynEdit->text(), "select second_col from t");
    // The columns keep their order.
    QCOMPARE(header->visualIndex(1), 1);
  }

  void cellColours() {
    QVERIFY(Run(m_w, "select g as n, null::int as z from generate_series(1, 3) g"));
    TResultGrid* grid = gridAt(m_w, 0);
    grid->RecList().SetSelected(1, true);
    grid->RecList().SetSelected(0, true);
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(2, 0));
    QTRY_VERIFY(grid->hasFocus());
    const QImage image = grid->viewport()->grab().toImage();
    auto background = [&](int row, int column) {
      const QRect r = grid->visualRect(grid->Model()->index(row, column));
      return image.pixelColor(r.left() + 1, r.bottom() - 1).name();
    };
    QCOMPARE(background(0, 1), "#ffdfff"); // marked
    QCOMPARE(background(1, 1), "#ffdfff");
    QCOMPARE(background(2, 1), "#ccffff");                       // the focused row
    QCOMPARE(background(2, 0), QColor(0x66, 0xff, 0xff).name()); // the focused cell: aqua over the row
    grid->RecList().SetSelected(2, true);
    grid->viewport()->repaint();
    QCOMPARE(grid->viewport()
                 ->grab()
                 .toImage()
                 .pixelColor(grid->visualRect(grid->Model()->index(2, 1)).topLeft() + QPoint(1, 2))
                 .name(),
             "#c9bcff"); // focused and marked
    // "null" in silver.
    QCOMPARE(grid->Model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
  }

  void inPlaceEditorChangesNothing() {
    QVERIFY(Run(m_w, "select 'abc' as t"));
    TResultGrid* grid = gridAt(m_w, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), "abc");
    QTest::keyClicks(editor, "zzz");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(grid->Model()->VTGetText(0, 0), "abc");
  }
};

TARVENIX_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
