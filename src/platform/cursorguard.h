#pragma once
// Shows a busy cursor for the guard's lifetime and restores the previous one however the
// scope is left, exceptions included.
#include <QCursor>
#include <QGuiApplication>

namespace platform {

class CursorGuard {
public:
  // The wait shape for a query under way on the server.
  static constexpr Qt::CursorShape Sql = Qt::BusyCursor;
  // The hourglass for other long work.
  static constexpr Qt::CursorShape Hourglass = Qt::WaitCursor;

  explicit CursorGuard(Qt::CursorShape shape = Hourglass) { QGuiApplication::setOverrideCursor(shape); }
  ~CursorGuard() { QGuiApplication::restoreOverrideCursor(); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;
};

} // namespace platform
