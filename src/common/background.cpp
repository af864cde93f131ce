#include "common/background.h"

#include <QEventLoop>

#include <chrono>
#include <exception>
#include <future>
#include <thread>

namespace {
// Below what a user notices as a pause.
constexpr std::chrono::milliseconds kMoment{150};
} // namespace

void RunAside(const std::function<void()>& work, const std::function<void(bool held)>& hold) {
  QEventLoop loop;
  std::exception_ptr failure;
  std::promise<void> done;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Posted, so it is seen even when the work ends before the loop runs.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    done.set_value();
  });
  // Without hold the caller has frozen its windows already: they serve events at once.
  if (!hold || done.get_future().wait_for(kMoment) != std::future_status::ready) {
    if (hold) hold(true);
    loop.exec();
    if (hold) hold(false);
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}
