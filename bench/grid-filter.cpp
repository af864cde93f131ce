// grid-filter: the filter by value (that of row 12345) on the varchar column of a result grid
// of 1,000,000 rows, set against a bare loop comparing the same texts with the value and
// marking the rows that differ, measured right before it.
#include <QCoreApplication>

#include <random>

#include "catbench.h"
#include "gridbench.h"
#include "results/resultmodel.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 15;

// Words of a small vocabulary, so that the value filtered on recurs (about 1 row in 500).
std::vector<QString> makeWords() {
  std::vector<QString> vocabulary;
  for (int i = 0; i < 500; ++i)
    vocabulary.push_back((i % 2 ? QStringLiteral("слово-%1") : QStringLiteral("word-%1")).arg(i * 7919));
  std::mt19937 random(20240501);
  std::vector<QString> words;
  words.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    // A text of its own, as each value of the held set is.
    const QString& w = vocabulary[random() % vocabulary.size()];
    words.push_back(QString(w.constData(), w.size()));
  }
  return words;
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  const std::vector<QString> words = makeWords();
  const QString value = words[12345];
  std::vector<qint64> numbers(words.size());
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = qint64(i);
  std::vector<double> ours, bare;
  for (int i = 0; i < kRuns; ++i) {
    std::vector<quint8> hidden;
    qsizetype kept = 0;
    bare.push_back(catbench::seconds([&] {
      hidden.assign(words.size(), 0);
      for (size_t r = 0; r < words.size(); ++r)
        if (words[r] != value) hidden[r] = 1;
        else
          ++kept;
    }));
    TResultModel model(gridbench::heldSet(numbers, words), {QString(), QString()});
    ours.push_back(catbench::seconds([&] { model.FilterByValue(1, 12345); }));
    if (model.rowCount() != kept || kept == 0) catbench::fail("grid-filter", "the rows kept");
  }
  catbench::reportPairs("grid-filter", "time", ours, bare, "s");
  return 0;
}
