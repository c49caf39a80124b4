/*
 * Reads the local time of day as seconds, keeping milliseconds as fractions.
 */
#include "QtClock.h"

#include <QTime>

namespace korvex {

double QtClock::secondsSinceMidnight() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace korvex
