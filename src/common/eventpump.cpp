/*
 * Runs Qt's event processing once, or repeatedly up to a time limit.
 */
#include "common/eventpump.h"

#include <QCoreApplication>

void ServePendingEvents(int forMs) {
  if (forMs > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, forMs);
  else
    QCoreApplication::processEvents();
}
