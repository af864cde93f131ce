// catalogue-load: LoadObjList of 20,000 procedures and functions with about 4 KB of source
// each, until the tree shows them, against a bare ODBC fetch of the same statement into
// nothing; and the memory the loaded catalogue holds against the UTF-16 size of its texts.
#include <QApplication>
#include <QTreeView>

#include <malloc.h>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/prctreemodel.h"
#include "catbench.h"
#include "db/connection.h"
#include "db/dialect.h"

namespace {

constexpr int kEntries = catbench::kCatalogueEntries;
const char* const kDatabase = catbench::kCatalogueDatabase;

size_t heapInUse() { return mallinfo2().uordblks; }

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  catbench::makeCatalogueDatabase();

  TMainForm form;
  form.show();
  form.Connection.DB.open(testenv::pgConnectionString(kDatabase));
  const QString statement = form.Connection.DB.dialect().catalogueQuery(db::CatalogueKinds{});

  std::vector<double> ours, bare, memory, texts;
  for (int run = 0; run < 9; ++run) {
    bare.push_back(
        catbench::bareTextFetch("catalogue-load", testenv::pgConnectionString(kDatabase), statement, kEntries, 32768));
    form.CataloguePanel->ClearContent();
    QApplication::processEvents();
    malloc_trim(0);
    const size_t before = heapInUse();
    ours.push_back(catbench::seconds([&] {
      form.LoadObjList();
      form.CataloguePanel->PrcVT->viewport()->repaint();
    }));
    if (form.CataloguePanel->PrcModel->rowCount() != kEntries)
      std::fprintf(stderr, "catalogue-load: the tree shows %d rows\n", form.CataloguePanel->PrcModel->rowCount());
    memory.push_back(double(heapInUse() - before) / 1e6);
    size_t utf16 = 0;
    for (const auto& e : form.Catalogue.PrcList)
      utf16 += size_t(e->Owner.size() + e->Name.size() + e->Definition.toString().size()) * 2;
    texts.push_back(double(utf16) / 1e6);
  }
  catbench::reportPairs("catalogue-load", "time", ours, bare, "s");
  catbench::report("catalogue-load", "memory", catbench::median(memory), catbench::median(texts), "MB");
  return 0;
}
