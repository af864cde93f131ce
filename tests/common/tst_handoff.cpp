// The hand-off between two threads, at the edges its users' tests reach only by chance: a
// side asleep when the other ends, closes or fails, and batched wake-ups at a stream's end.
#include <QtTest>

#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/handoff.h"
#include "testenv.h"

using namespace std::chrono_literals;

using Buffer = std::vector<int>;

class TestHandoff : public QObject {
  Q_OBJECT

private slots:
  // A stream of items whose buffers go round: every item arrives once and in order, the end
  // arrives after the last even when it does not fill a batch, and no buffer is lost on the
  // way (the producer needs few new ones).
  void streamArrivesWholeAndBuffersGoRound_data() {
    QTest::addColumn<int>("capacity"); // 0: unbounded
    QTest::addColumn<int>("batch");    // the consumer's, and the producer's for spares
    QTest::addColumn<int>("window");   // 0: the producer makes a buffer when none is spare
    QTest::addColumn<int>("items");
    QTest::newRow("one at a time") << 1 << 1 << 0 << 5000;
    QTest::newRow("bounded queue") << 4 << 1 << 0 << 5000;
    QTest::newRow("batch beyond capacity") << 2 << 5 << 0 << 5001;
    QTest::newRow("window of spares, batched") << 0 << 8 << 32 << 5003;
    QTest::newRow("stream shorter than a batch") << 0 << 8 << 32 << 3;
  }
  void streamArrivesWholeAndBuffersGoRound() {
    QFETCH(int, capacity);
    QFETCH(int, batch);
    QFETCH(int, window);
    QFETCH(int, items);
    Handoff<Buffer> h(capacity > 0 ? size_t(capacity) : Handoff<Buffer>::kUnbounded);
    for (int i = 0; i < window; ++i) h.recycle(Buffer(16));
    std::set<const int*> distinct; // the producer's alone
    std::thread producer([&] {
      for (int i = 0; i < items; ++i) {
        Buffer b;
        if (window > 0) {
          if (!h.waitSpare(b, size_t(std::min(batch, items - i)))) return;
        } else {
          b = h.trySpare().value_or(Buffer(16));
        }
        distinct.insert(b.data());
        b.assign(16, i);
        if (!h.push(std::move(b))) return;
      }
      h.close();
    });
    int next = 0;
    bool inOrder = true;
    for (Buffer b; h.pop(b, size_t(batch));) {
      inOrder = inOrder && b.size() == 16 && b.front() == next && b.back() == next;
      ++next;
      h.recycle(std::move(b));
    }
    producer.join();
    QVERIFY(inOrder);
    QCOMPARE(next, items);
    QVERIFY(!h.stopped());
    // Queued, held by each side, and one that the consumer gives back just too late.
    const size_t most = window > 0 ? size_t(window) : size_t(capacity) + 3;
    QVERIFY2(distinct.size() <= most, qPrintable(QString::number(distinct.size())));
  }

  // The consumer fails while the producer waits on a full queue: the producer wakes, keeps
  // its item, and gets the failure, once.
  void consumerFailureReachesWaitingProducer() {
    Handoff<std::unique_ptr<int>> h(1);
    QVERIFY(h.push(std::make_unique<int>(1)));
    std::thread consumer([&] {
      std::this_thread::sleep_for(50ms);
      h.stop(std::make_exception_ptr(std::runtime_error("disk full")));
    });
    auto second = std::make_unique<int>(2);
    const bool pushed = h.push(std::move(second));
    consumer.join();
    QVERIFY(!pushed);
    QVERIFY(second && *second == 2);
    QVERIFY(h.stopped());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, h.rethrow());
    h.rethrow(); // once only
    // Nothing more goes either way.
    std::unique_ptr<int> out;
    QVERIFY(!h.pop(out));
    QVERIFY(!h.push(std::make_unique<int>(3)));
  }

  // A side asleep for a batch is woken by the other's end even though the batch never
  // fills: close() hands over what is queued; stop() ends a consumer's or a producer's wait.
  void sleeperWokenByTheOthersEnd_data() {
    QTest::addColumn<bool>("consumerSleeps");
    QTest::addColumn<bool>("byStop");
    QTest::newRow("consumer, close") << true << false;
    QTest::newRow("consumer, stop") << true << true;
    QTest::newRow("producer waiting for spares, stop") << false << true;
  }
  void sleeperWokenByTheOthersEnd() {
    QFETCH(bool, consumerSleeps);
    QFETCH(bool, byStop);
    Handoff<int> h;
    int got = 0;
    std::thread sleeper([&] {
      int item = 0;
      if (consumerSleeps) {
        while (h.pop(item, 4)) ++got;
      } else {
        while (h.waitSpare(item, 4)) ++got;
      }
    });
    // Most likely asleep by now; fewer than its batch come, so only the end can wake it.
    std::this_thread::sleep_for(50ms);
    if (consumerSleeps) {
      QVERIFY(h.push(1));
      QVERIFY(h.push(2));
    } else {
      h.recycle(1);
      h.recycle(2);
    }
    std::this_thread::sleep_for(20ms);
    if (byStop) h.stop();
    else
      h.close();
    sleeper.join();
    if (!byStop) QCOMPARE(got, 2);
  }
};

TARVENIX_TEST_MAIN(TestHandoff)
#include "tst_handoff.moc"
