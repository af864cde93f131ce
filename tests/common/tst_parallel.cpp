// The split of a range over the cores: every item worked once, each chunk by one thread with
// its own state, and a failure on any thread reaching the caller after the join.
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "common/parallel.h"
#include "testenv.h"

class TestParallel : public QObject {
  Q_OBJECT

private slots:
  void everyItemOnce_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("chunk");
    QTest::newRow("nothing") << 0 << 8;
    QTest::newRow("less than a chunk") << 5 << 8;
    QTest::newRow("whole chunks") << 64 << 8;
    QTest::newRow("a short last chunk") << 100003 << 1000;
    QTest::newRow("chunk 0: one chunk") << 7 << 0;
  }
  void everyItemOnce() {
    QFETCH(int, count);
    QFETCH(int, chunk);
    const int workers = parallel::workerCount(size_t(count), size_t(chunk));
    QVERIFY(workers >= 1);
    std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
    // Each worker's own counter, written by no other thread.
    std::vector<int> perWorker(static_cast<size_t>(workers), 0);
    std::atomic<bool> badChunk{false};
    parallel::forChunks(size_t(count), size_t(chunk), [&](int worker, size_t from, size_t to) {
      if (worker < 0 || worker >= workers || from >= to ||
          (chunk > 0 && (from % size_t(chunk) != 0 || to - from > size_t(chunk))))
        badChunk = true;
      for (size_t i = from; i < to; ++i) ++seen[i];
      perWorker[size_t(worker)] += int(to - from);
    });
    QVERIFY(!badChunk);
    for (int i = 0; i < count; ++i) QCOMPARE(seen[size_t(i)].load(), 1);
    int total = 0;
    for (int n : perWorker) total += n;
    QCOMPARE(total, count);
  }

  // Whichever thread's chunk fails, the caller gets that exception, of its own type, once
  // every thread is joined (a thread left running would end the process).
  void failureReachesTheCaller_data() {
    QTest::addColumn<int>("failing"); // the chunk that throws
    QTest::newRow("first chunk") << 0;
    QTest::newRow("a later chunk") << 37;
    QTest::newRow("last chunk") << 99;
  }
  void failureReachesTheCaller() {
    QFETCH(int, failing);
    std::atomic<int> worked{0};
    try {
      parallel::forChunks(100 * 16, 16, [&](int, size_t from, size_t) {
        if (from / 16 == size_t(failing)) throw std::range_error("chunk failed");
        ++worked;
      });
      QFAIL("no exception");
    } catch (const std::range_error& e) {
      QCOMPARE(QString::fromLatin1(e.what()), QString("chunk failed"));
    }
    QVERIFY(worked.load() < 100);
  }
};

TARVENIX_TEST_MAIN(TestParallel)
#include "tst_parallel.moc"
