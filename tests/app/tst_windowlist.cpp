// The window list: the switcher and its keys, the previews, the "Окна" menu and tiling,
// driven with keys where real ones arrive (the focused widget of the active window).
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/editlistform.h"
#include "app/mainform.h"
#include "app/previewform.h"
#include "app/windowtiling.h"
#include "common/uiutils.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// Falls back to the active window when nothing has focus, so a key still reaches a window.
QWidget* keyTarget() {
  QWidget* w = QApplication::focusWidget();
  return w ? w : QApplication::activeWindow();
}
// Only a press is sent. As far as the switcher can tell, Ctrl stays held until releaseCtrl, which
// keeps the list or the previews open between presses.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyPress(keyTarget(), key, mods); }
// Releasing Ctrl is what closes the list or the previews and switches to the chosen window.
void releaseCtrl() { QTest::keyRelease(keyTarget(), Qt::Key_Control, Qt::NoModifier); }

// The mouse moving over a preview's panel. The offscreen platform gives a moving cursor to
// whichever window it lists first at that spot, not to the one on top, so the move is
// delivered to the panel as the window system would.
void hover(TPreviewForm* p, QPoint pos = QPoint(20, 20)) {
  // The global position is mapped from the panel so the event carries the screen point a real move
  // would have.
  QMouseEvent move(QEvent::MouseMove, pos, p->Panel->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(p->Panel, &move);
}

// True only once the window has become active, not merely been asked to.
bool activate(QWidget* w) {
  QApplication::setActiveWindow(w);
  return QTest::qWaitForWindowActive(w);
}

// Previews are top-level windows, so they are found among all top-level widgets rather than as
// children of a form.
QList<TPreviewForm*> previews() {
  QList<TPreviewForm*> list;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TPreviewForm*>(w)) list << p;
  return list;
}

// Counts the Tab key presses that reach a widget.
class TabSpy : public QObject {
public:
  int tabs = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    // Returns false so the Tab still reaches the widget; the spy only counts.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) ++tabs;
    return false;
  }
};

// The order in which windows are raised.
class RaiseSpy : public QObject {
public:
  QList<QObject*> raised;
  bool eventFilter(QObject* o, QEvent* e) override {
    // A ZOrderChange arrives as each watched window is raised, so the list records the raise
    // order.
    if (e->type() == QEvent::ZOrderChange) raised << o;
    return false;
  }
};

// The texts a menu paints for its items, short-cut column included (after a tab).
class MenuTexts : public QProxyStyle {
public:
  // Mutable because drawControl is const and has to record each item as it is painted.
  mutable QStringList painted;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuItem)
      if (auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
          item && item->menuItemType != QStyleOptionMenuItem::Separator)
        painted << item->text;
    // Painting goes on unchanged; the style only watches.
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

} // namespace

// Each slot starts with a new main window. w holds QPointers, so windows that have been deleted
// read as null in checks and in cleanup.
class TestWindowList : public QObject {
  Q_OBJECT

  std::unique_ptr<TMainForm> f;
  QList<QPointer<TEditForm>> w; // A, B, C, … as made

  // The modified flag is cleared after the text is set, so closing asks nothing unless a test
  // types into the window afterwards.
  TEditForm* make(const QString& text) {
    TEditForm* form = f->NewEditForm();
    form->SynEdit->SetUtf8Text(text.toUtf8());
    form->SynEdit->setModified(false);
    form->show();
    w << form;
    return form;
  }
  // Windows A, B, C activated in the order C, B, A.
  void makeABC() {
    make("select 'A'");
    make("select 'B'");
    make("select 'C'");
    // Activating C, then B, then A leaves A the most recent and C the least, which is the order
    // the switcher tests rely on.
    for (int i = 2; i >= 0; --i) QVERIFY(activate(w[i]));
  }
  TEditListForm* list() const { return f->EditListForm; }
  QMenu* wndMenu() const { return f->findChild<QMenu*>("MenuWndButton"); }
  QToolButton* windowButton() const { return f->findChild<QToolButton*>("tbWindows"); }

private slots:
  // Settings are cleared before the main window is built, so it starts from its defaults.
  void init() {
    QFile::remove(platform::Settings::instance().filePath());
    platform::Settings::resetInstance();
    f = std::make_unique<TMainForm>();
    f->show();
    QVERIFY(activate(f.get()));
    w.clear();
  }
  // Query windows go before the main window. Deleting the data of a QPointer that is already null
  // does nothing. Deferred deletes are flushed so no window outlives the slot.
  void cleanup() {
    for (const auto& form : w) delete form.data();
    f.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void noOtherWindow() {
    f->EditForm->SynEdit->setFocus();
    QCOMPARE(QApplication::focusWidget(), f->EditForm->SynEdit);
    TabSpy spy;
    f->EditForm->SynEdit->installEventFilter(&spy);
    // With no query window, the switcher does not take Ctrl+Tab, and it reaches the editor as one
    // plain Tab.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(spy.tabs, 1);
    QVERIFY(list()->isHidden());
    press(Qt::Key_Shift, Qt::ControlModifier);
    QVERIFY(previews().isEmpty());
    releaseCtrl();

    // Emitting aboutToShow fills the menu as opening it would, without a popup.
    emit wndMenu()->aboutToShow();
    const QList<QAction*> items = wndMenu()->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], testenv::action(f.get(), "actShowAllWnd"));
    QCOMPARE(items[1]->text(), QString("Закрыть все окна"));
    QVERIFY(!items[1]->isEnabled());
    QVERIFY(items[2]->isSeparator());
    QVERIFY(windowButton()->isEnabled());

    // Tiling with nothing to tile leaves the main window where it was, and active.
    const QRect before = f->geometry();
    testenv::action(f.get(), "actShowAllWnd")->trigger();
    QCOMPARE(f->geometry(), before);
    QCOMPARE(QApplication::activeWindow(), f.get());
  }

  void ctrlTabWalksMostRecentFirst() {
    makeABC();
    QCOMPARE(QApplication::activeWindow(), w[0].data());
    // The first Ctrl+Tab opens the list on B, the second most recent, while row 0 shows A. Further
    // presses walk C, A and then B again, wrapping at the end.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(list()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), list());
    QCOMPARE(list()->EditListVT->topLevelItemCount(), 3);
    QCOMPARE(list()->EditListVT->topLevelItem(0)->text(0), QString("select 'A'"));
    QCOMPARE(list()->SelectedForm(), w[1].data());
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[2].data());
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[0].data());
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[1].data());
    // Releasing Ctrl switches to the selected window and makes it the most recent.
    releaseCtrl();
    QVERIFY(list()->isHidden());
    QTRY_COMPARE(QApplication::activeWindow(), w[1].data());

    // B is now the most recent: the next Ctrl+Tab goes back to A.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[0].data());
    releaseCtrl();
    QTRY_COMPARE(QApplication::activeWindow(), w[0].data());
  }

  void ctrlTabFromMainWindow() {
    makeABC();
    QVERIFY(activate(f.get()));
    // From the main window the first Ctrl+Tab selects A, the most recent query window, because the
    // main window is not one of the listed forms.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[0].data());
    releaseCtrl();
    QTRY_COMPARE(QApplication::activeWindow(), w[0].data());
  }

  void listKeys() {
    makeABC();
    press(Qt::Key_Tab, Qt::ControlModifier);
    // Waits for the focus to reach the list's tree, where the arrow keys have to land.
    QTRY_COMPARE(QApplication::focusWidget(), list()->EditListVT);
    // Ctrl+Up from the first node wraps to the last; Ctrl+Down from the last to the first.
    press(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[0].data());
    press(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[2].data());
    press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[0].data());
    press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[1].data());
    // Enter closes the list and switches, with Ctrl still held.
    press(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(list()->isHidden());
    QTRY_COMPARE(QApplication::activeWindow(), w[1].data());
    releaseCtrl();

    // A click on a node selects it, closes the list and switches.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::activeWindow(), list());
    QTreeWidget* tree = list()->EditListVT;
    // The third node is C, the least recent; a click at its centre picks it.
    const QRect third = tree->visualItemRect(tree->topLevelItem(2));
    QCOMPARE(tree->topLevelItem(2)->text(0), QString("select 'C'"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    QTRY_VERIFY(list()->isHidden());
    QTRY_COMPARE(QApplication::activeWindow(), w[2].data());
  }

  void windowClosedWhileListed() {
    makeABC();
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->SelectedForm(), w[1].data());
    delete w[1].data();
    // Deleting the selected window while the list is shown clears the selection, and releasing
    // Ctrl then only hides the list.
    QCOMPARE(list()->SelectedForm(), nullptr);
    releaseCtrl();
    QVERIFY(list()->isHidden());
  }

  // Columns and rows expected for a number of windows: zero or a negative count gives an empty
  // grid. For example, 5 windows take 3 columns by 2 rows, 10 take 4 by 3, and 101 take 11 by 10.
  // Each row is named by its count.
  void calcGrid_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    const int table[][3] = {{-3, 0, 0}, {0, 0, 0},  {1, 1, 1},  {2, 2, 1},     {3, 2, 2},
                            {4, 2, 2},  {5, 3, 2},  {6, 3, 2},  {7, 3, 3},     {8, 3, 3},
                            {9, 3, 3},  {10, 4, 3}, {30, 6, 5}, {100, 10, 10}, {101, 11, 10}};
    for (const auto& r : table) QTest::addRow("%d", r[0]) << r[0] << r[1] << r[2];
  }
  void calcGrid() {
    QFETCH(int, count);
    const GridSize g = CalcGrid(count);
    QTEST(g.Cols, "cols");
    QTEST(g.Rows, "rows");
  }

  void fiveWindowsTiledThreeByTwo() {
    for (int i = 0; i < 5; ++i) make(QString("select %1").arg(i));
    // One window minimized and one maximized: tiling must restore both before placing them.
    w[0]->showMinimized();
    w[1]->showMaximized();
    QVERIFY(activate(f.get()));
    testenv::action(f.get(), "actShowAllWnd")->trigger();
    QScreen* screen = f->screen();
    const QSize area = screen->availableGeometry().size();
    // For a 1920 by 1080 available area: width is (1920 - 88) / 3 = 610 and height is (1080 - 84)
    // / 2 = 498.
    const int width = (area.width() - 12 - 76) / 3, height = (area.height() - 8 - 76) / 2;
    QList<QPoint> corners;
    for (TEditForm* form : f->ListedForms()) {
      QVERIFY(!form->isMinimized() && !form->isMaximized());
      QCOMPARE(form->frameGeometry().size(), QSize(width, height));
      // Corners are measured from the virtual desktop's top left and taken in ListedForms order.
      corners << form->frameGeometry().topLeft() - screen->virtualGeometry().topLeft();
    }
    // Cells start 40 px in and sit 4 px apart. With a width of 610, the columns begin at 40, 654
    // and 1268, and the fifth window takes the second row's middle cell.
    const int x0 = 40, x1 = 40 + width + 4, x2 = 40 + 2 * (width + 4), y0 = 40, y1 = 40 + height + 4;
    QCOMPARE(corners, (QList<QPoint>{{x0, y0}, {x1, y0}, {x2, y0}, {x0, y1}, {x1, y1}}));
  }

  // Ctrl+Alt+` from the main window brings the tiled windows in front of it, the one used
  // last on top and active.
  void tilingRaisesTheWindows() {
    makeABC(); // A used last
    QVERIFY(activate(f.get()));
    RaiseSpy spy;
    for (const auto& form : w) form->installEventFilter(&spy);
    press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
    // Raised least recent first, so A, raised last, ends on top.
    QCOMPARE(spy.raised, (QList<QObject*>{w[2].data(), w[1].data(), w[0].data()}));
    QTRY_COMPARE(QApplication::activeWindow(), w[0].data());
  }

  // The item of "Показать все окна" names its key once, in its caption.
  void windowMenuNamesTheKeyOnce() {
    makeABC();
    MenuTexts style;
    // The style is set on the menu so its painting records each item's text. It is removed before
    // the local style goes out of scope.
    wndMenu()->setStyle(&style);
    wndMenu()->popup(windowButton()->mapToGlobal(QPoint(0, windowButton()->height())));
    QVERIFY(QTest::qWaitForWindowExposed(wndMenu()));
    // repaint paints at once, so the texts are recorded before the menu closes.
    wndMenu()->repaint();
    wndMenu()->close();
    wndMenu()->setStyle(nullptr);
    QVERIFY(!style.painted.isEmpty());
    QCOMPARE(style.painted.first(), QString("Показать все окна (Ctrl+Alt+`)"));
    // After it come the close-all command and the three query windows, each shown as "<новый>".
    QCOMPARE(style.painted.mid(1, 4), (QStringList{"Закрыть все окна", "<новый>", "<новый>", "<новый>"}));
  }

  void previewsOverNothingActivateNothing() {
    makeABC();
    press(Qt::Key_Shift, Qt::ControlModifier);
    QCOMPARE(previews().size(), 3);
    QCOMPARE(list()->FormList.size(), 3);
    // A second Ctrl+Shift while they are shown adds none.
    press(Qt::Key_Shift, Qt::ControlModifier);
    QCOMPARE(previews().size(), 3);
    for (TPreviewForm* p : previews()) {
      QVERIFY(p->isVisible());
      QVERIFY(!p->Image->pixmap().isNull());
      // With the mouse over none of the previews, none of them has a frame.
      QCOMPARE(p->BorderWidth(), 0);
    }
    QCOMPARE(QApplication::activeWindow(), w[0].data());
    releaseCtrl();
    // Releasing Ctrl removes every preview and empties FormList, and A stays active.
    QVERIFY(previews().isEmpty());
    QVERIFY(list()->FormList.isEmpty());
    QCOMPARE(QApplication::activeWindow(), w[0].data());
  }

  void previewUnderMouseActivates() {
    makeABC();
    press(Qt::Key_Shift, Qt::ControlModifier);
    TPreviewForm* b = nullptr;
    // Tag links a preview to its window; here, the preview for C.
    for (TPreviewForm* p : previews())
      if (p->Tag == w[2]) b = p;
    QVERIFY(b);
    hover(b);
    QCOMPARE(b->BorderWidth(), 4);
    // The frame goes with the mouse, and a resting mouse does not bring it back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b->Panel, &leave);
    QCOMPARE(b->BorderWidth(), 0);
    hover(b);
    QCOMPARE(b->BorderWidth(), 0);
    hover(b, QPoint(30, 30));
    QCOMPARE(b->BorderWidth(), 4);
    releaseCtrl();
    QVERIFY(previews().isEmpty());
    // Releasing Ctrl while C's preview is framed switches to C.
    QTRY_COMPARE(QApplication::activeWindow(), w[2].data());
  }

  void windowClosedWhilePreviewShown() {
    makeABC();
    press(Qt::Key_Shift, Qt::ControlModifier);
    TPreviewForm* b = nullptr;
    for (TPreviewForm* p : previews())
      if (p->Tag == w[1]) b = p;
    QVERIFY(b);
    hover(b);
    QTRY_COMPARE(b->BorderWidth(), 4);
    QVERIFY(w[1]->close());
    // Flushing deferred deletes destroys B, so its QPointer goes null while its preview is still
    // framed. Releasing Ctrl afterwards must leave A active.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w[1].isNull());
    QVERIFY(activate(w[0]));
    releaseCtrl();
    QVERIFY(previews().isEmpty());
    QCOMPARE(QApplication::activeWindow(), w[0].data());
  }

  void nothingWhileModalDialogIsOpen() {
    makeABC();
    QDialog dialog(w[0]);
    auto* edit = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(edit);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(activate(&dialog));
    edit->setFocus();
    // With a modal dialog up, neither Ctrl+Tab nor Ctrl+Shift opens anything, and the dialog stays
    // active.
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    press(Qt::Key_Tab, Qt::ControlModifier);
    press(Qt::Key_Shift, Qt::ControlModifier);
    QVERIFY(list()->isHidden());
    QVERIFY(previews().isEmpty());
    releaseCtrl();
    QCOMPARE(QApplication::activeWindow(), &dialog);
  }

  void thirtyWindows() {
    for (int i = 0; i < 30; ++i)
      make(QString("select %1\nfrom t\nwhere a = 1\nand b = 2\norder by 1\n-- six\n-- seven").arg(i));
    QVERIFY(activate(w[29]));
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list()->EditListVT->topLevelItemCount(), 30);
    const QRect monitor = list()->screen()->geometry();
    // The list is kept within the monitor even when its nodes do not fit.
    QVERIFY(monitor.contains(list()->geometry()));
    // The nodes are taller than the monitor: the rest is reached by scrolling.
    QVERIFY(list()->EditListVT->verticalScrollBar()->maximum() > 0);
    releaseCtrl();

    press(Qt::Key_Shift, Qt::ControlModifier);
    const QList<TPreviewForm*> shown = previews();
    QCOMPARE(shown.size(), 30);
    const QRect area = list()->screen()->availableGeometry();
    for (TPreviewForm* p : shown) {
      QVERIFY2(area.contains(p->geometry()), qPrintable(QString("%1,%2").arg(p->x()).arg(p->y())));
      // Each preview stays inside the available area and keeps more than 50 px on both sides.
      QVERIFY(p->width() > 50 && p->height() > 50);
    }
    releaseCtrl();
    QVERIFY(previews().isEmpty());
  }

  void windowMenu() {
    makeABC();
    ScriptedUi ui;
    // Typing marks B as modified, so closing all windows asks about B alone.
    w[1]->SynEdit->insert("typed and not saved");
    emit wndMenu()->aboutToShow();
    QList<QAction*> items = wndMenu()->actions();
    // Six items: the three fixed ones and one per query window, shown as "<новый>".
    QCOMPARE(items.size(), 6);
    for (int i = 3; i < 6; ++i) QCOMPARE(items[i]->text(), QString("<новый>"));
    QVERIFY(testenv::action(f.get(), "mnCloseForms")->isEnabled());
    // Opening it again lists the windows once.
    emit wndMenu()->aboutToShow();
    QCOMPARE(wndMenu()->actions().size(), 6);

    QVERIFY(activate(f.get()));
    // Items 3 to 5 list the windows most recent first, so the last one is C.
    wndMenu()->actions()[5]->trigger(); // the least recent: C
    QTRY_COMPARE(QApplication::activeWindow(), w[2].data());

    // B refuses (its text is kept); the walk goes on to the others.
    ui.answers = {QMessageBox::Cancel};
    testenv::action(f.get(), "mnCloseForms")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w[0].isNull());
    QVERIFY(!w[1].isNull());
    QVERIFY(w[2].isNull());
    emit wndMenu()->aboutToShow();
    // Four items remain: the three fixed ones and the kept B.
    QCOMPARE(wndMenu()->actions().size(), 4);
  }
};

TARVENIX_TEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
