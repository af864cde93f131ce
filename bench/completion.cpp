// completion: one more letter typed with the completion list open over a catalogue of 20,000
// procedures and 20,000 tables, from the key press until the list's new focus is set,
// against a bare case-ignoring prefix scan of the same 40,000 names.
#include <QKeyEvent>
#include <QTreeView>

#include "catalogue/catalogue.h"
#include "catbench.h"
#include "connection/connectionservice.h"
#include "editbench.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/objlistform.h"
#include "editor/synedit.h"

namespace {

constexpr int kCount = 20000;

void press(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &up);
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  TCatalogue catalogue;
  QStringList names;
  for (int i = 0; i < kCount; ++i) {
    auto prc = std::make_unique<TPrcInfo>();
    prc->Owner = QStringLiteral("dbo");
    prc->Name = QStringLiteral("Prc_%1_Report").arg(i, 5, 10, QLatin1Char('0'));
    names << prc->Name;
    catalogue.PrcList.push_back(std::move(prc));
  }
  for (int i = 0; i < kCount; ++i) {
    auto table = std::make_unique<TTableInfo>();
    table->Owner = QStringLiteral("sales");
    table->Name = QStringLiteral("Tbl_%1_Orders").arg(i, 5, 10, QLatin1Char('0'));
    names << table->Name;
    catalogue.TableList.push_back(std::move(table));
  }
  TObjListForm popup(catalogue);
  popup.SetRowCounts(kCount, kCount);

  TEditShared shared;
  shared.SetCompletion(&popup);
  TConnectionService connection; // closed: completion needs none
  TEditForm w(connection, nullptr, false, &shared);
  w.resize(1000, 700);
  w.show();
  w.SynEdit->setFocus();
  // The list opens on the last tables, so that every letter scans nearly all of them.
  w.SynEdit->setText(QStringLiteral("select * from tbl_1999"));
  w.SynEdit->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  press(w.SynEdit, Qt::Key_Space, QString(), Qt::ControlModifier); // the tables' list
  editbench::paintNow(&w);
  editbench::paintNow(&popup);
  if (!popup.isVisible()) catbench::fail("completion", "opening the list");

  std::vector<double> ours, limit;
  for (int run = 0; run < 15; ++run) {
    constexpr int kKeys = 20;
    int found = -1;
    limit.push_back(
        catbench::seconds([&] {
          for (int k = 0; k < kKeys; ++k)
            for (int i = 0; i < names.size(); ++i)
              if (names[i].startsWith(QLatin1String(k % 2 ? "tbl_19999" : "tbl_19999x"), Qt::CaseInsensitive)) {
                found = i;
                break;
              }
        }) /
        kKeys);
    // Each key timed from its press until the list's focus is set; the paints between the
    // keys are the window's business, not the search's, and stay out of the figure.
    double typing = 0;
    for (int k = 0; k < kKeys / 2; ++k) {
      typing += catbench::seconds([&] { press(w.SynEdit, Qt::Key_9, QStringLiteral("9")); });
      if (popup.TVT->currentIndex().row() != 19999) catbench::fail("completion", "following a letter");
      QApplication::processEvents();
      typing += catbench::seconds([&] { press(w.SynEdit, Qt::Key_Backspace, QString()); });
      QApplication::processEvents();
    }
    ours.push_back(typing / kKeys);
    if (found != 2 * kCount - 1 || !popup.isVisible() || popup.TVT->currentIndex().row() != 19990)
      catbench::fail("completion", "following the typing");
  }
  catbench::reportPairs("completion", "time", ours, limit, "us", 1e6);
  return 0;
}
