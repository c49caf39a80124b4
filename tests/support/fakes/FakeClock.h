#pragma once

#include "ui/Clock.h"

namespace korvex::test {

// A clock that stands still until told to move (FakePendingEvents moves it), so a
// wait of ten seconds runs at once. Starts at 08:00; advance() wraps at midnight.
class FakeClock final : public Clock {
public:
    double now = 8 * 3600.0;

    double secondsSinceMidnight() const override { return now; }
    void advance(double seconds)
    {
        now += seconds;
        if (now >= 86400.0)
            now -= 86400.0;
    }
};

} // namespace korvex::test
