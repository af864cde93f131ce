// catalogue-filter: the catalogue of catalogue-load filtered by a text in the sources, from
// the confirmed filter until the tree has repainted, against one scan of the same texts, as
// the catalogue keeps them, by the same pattern engine with the same options: a pattern, and
// a plain text without regard to case.
#include <QApplication>
#include <QTreeView>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "app/mainform.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/prctreemodel.h"
#include "catbench.h"

namespace {

// The floor: every source scanned once where it lies, with the pattern compiled beforehand.
double bareScan(const std::vector<QByteArrayView>& texts, const QString& text, uint32_t options, uint32_t matchOptions,
                int& matches) {
  const QByteArray pattern = text.toUtf8();
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
                                   options | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (!code) catbench::fail("catalogue-filter", "compile");
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  matches = 0;
  const double t = catbench::seconds([&] {
    for (QByteArrayView s : texts)
      if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), PCRE2_SIZE(s.size()), 0, matchOptions, data,
                      nullptr) >= 0)
        ++matches;
  });
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return t;
}

int shownRows(TMainForm& form) { return form.CataloguePanel->PrcModel->rowCount(); }

void measure(TMainForm& form, const std::vector<QByteArrayView>& texts, const char* figure, const QString& text,
             bool regex) {
  std::vector<double> ours, bare;
  for (int run = 0; run < 9; ++run) {
    int matches = 0;
    bare.push_back(regex ? bareScan(texts, text, 0, PCRE2_NOTEMPTY, matches)
                         : bareScan(texts, text, PCRE2_LITERAL | PCRE2_CASELESS, 0, matches));
    // Every run starts from the whole catalogue shown.
    form.CataloguePanel->ResetFilter();
    QApplication::processEvents();
    form.Catalogue.Filter = TFilter{true, text, QString(), regex};
    ours.push_back(catbench::seconds([&] {
      form.CataloguePanel->ApplyFilter();
      form.CataloguePanel->PrcVT->viewport()->repaint();
    }));
    if (shownRows(form) != matches)
      std::fprintf(stderr, "catalogue-filter: %s: the tree shows %d rows, the scan found %d\n", figure, shownRows(form),
                   matches);
  }
  catbench::reportPairs("catalogue-filter", figure, ours, bare, "s");
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  catbench::makeCatalogueDatabase();

  TMainForm form;
  form.show();
  form.Connection.DB.open(testenv::pgConnectionString(catbench::kCatalogueDatabase));
  form.LoadObjList();
  std::vector<QByteArrayView> texts;
  for (const auto& e : form.Catalogue.PrcList) texts.push_back(e->Definition.canonicalBytes());
  if (int(texts.size()) != catbench::kCatalogueEntries) catbench::fail("catalogue-filter", "load");

  measure(form, texts, "regex", QStringLiteral("select\\s+\\w+\\s+from"), true);
  measure(form, texts, "plain", QStringLiteral("insert into"), false);
  return 0;
}
