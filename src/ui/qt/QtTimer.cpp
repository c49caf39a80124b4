/*
 * Wraps a QTimer through a guarded pointer: once the timer is deleted, the wrapper reports
 * disabled and ignores changes.
 */
#include "QtTimer.h"

#include <QTimer>

namespace korvex {

QtTimer::QtTimer(QTimer* timer)
    : m_timer(timer)
{
}

bool QtTimer::isEnabled() const
{
    return m_timer && m_timer->isActive();
}

void QtTimer::setEnabled(bool enabled)
{
    if (!m_timer)
        return;
    if (!enabled)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

} // namespace korvex
