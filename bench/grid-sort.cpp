// grid-sort: a header click sorting a result grid of 1,000,000 rows, by an integer column and
// by a varchar column of Latin and Cyrillic words. Each run is set against std::stable_sort
// of a plain vector of the same values with the same comparison, measured right before it.
#include <QCoreApplication>

#include <random>

#include "catbench.h"
#include "gridbench.h"
#include "results/gridorder.h"
#include "results/resultmodel.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 5;

struct Data {
  std::vector<qint64> numbers;
  std::vector<QString> words;
};

Data makeData() {
  static const char16_t* const syllables[] = {u"ka", u"lo",  u"mi", u"str", u"ve", u"Ан", u"бор", u"ви",
                                              u"ЖЕ", u"кол", u"ми", u"ну",  u"Pe", u"ро", u"ts",  u"Ша"};
  std::mt19937 random(20240501);
  Data d;
  d.numbers.reserve(kRows);
  d.words.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    d.numbers.push_back(qint64(random() % 2000000000) - 1000000000);
    QString w;
    const int parts = 2 + int(random() % 4);
    for (int p = 0; p < parts; ++p) w += QString::fromUtf16(syllables[random() % std::size(syllables)]);
    d.words.push_back(w);
  }
  return d;
}

// What the header click costs: the model sorts the row numbers and lays the view out anew.
double ours(const Data& d, int column) {
  TResultModel model(gridbench::heldSet(d.numbers, d.words), {QString(), QString()});
  return catbench::seconds([&] { model.sort(column, Qt::AscendingOrder); });
}

double bareNumbers(const Data& d) {
  std::vector<double> values(d.numbers.begin(), d.numbers.end());
  return catbench::seconds([&] {
    std::stable_sort(values.begin(), values.end(),
                     [](double a, double b) { return gridorder::CompareNumbers(a, b) < 0; });
  });
}

double bareTexts(const Data& d) {
  std::vector<QString> values = d.words;
  const QCollator collator = gridorder::TextCollator();
  return catbench::seconds([&] {
    std::stable_sort(values.begin(), values.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  });
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  const Data d = makeData();
  std::vector<double> oursInt, bareInt, oursText, bareText;
  for (int i = 0; i < kRuns; ++i) {
    bareInt.push_back(bareNumbers(d));
    oursInt.push_back(ours(d, 0));
    bareText.push_back(bareTexts(d));
    oursText.push_back(ours(d, 1));
  }
  catbench::reportPairs("grid-sort", "int", oursInt, bareInt, "s");
  catbench::reportPairs("grid-sort", "text", oursText, bareText, "s");
  return 0;
}
