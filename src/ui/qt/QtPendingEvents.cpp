/*
 * Delivers posted events, then runs one dispatcher pass; when that pass handled nothing, or no
 * dispatcher exists, sleeps 1 ms.
 */
#include "QtPendingEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace korvex {

void QtPendingEvents::process()
{
    QCoreApplication::sendPostedEvents();
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
    if (!handled)
        QThread::msleep(1);
}

} // namespace korvex
