/*
 * Posts calls to the application object and counts them, so that Serve can sleep until one
 * arrives.
 */
#include "U_QtMainThreadQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

void TQtMainThreadQueue::Queue(std::function<void()> call) {
  // Posted before the count rises, so that a Serve woken by it finds the call waiting.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
  std::lock_guard lock(FMutex);
  ++FPostedCount;
  FPosted.notify_all();
}

void TQtMainThreadQueue::Serve(int milliseconds) {
  {
    std::unique_lock lock(FMutex);
    FPosted.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FPostedCount != FServedCount; });
    FServedCount = FPostedCount;
  }
  QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}
