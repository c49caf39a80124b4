#pragma once

#include "FakeClock.h"
#include "ui/PendingEvents.h"

#include <functional>

namespace korvex::test {

// Counts the event passes; each pass runs onProcess (an event arriving during a wait)
// and then moves the clock on by `step` seconds.
class FakePendingEvents final : public PendingEvents {
public:
    explicit FakePendingEvents(FakeClock* clock = nullptr, double step = 0.5)
        : clock(clock)
        , step(step)
    {
    }

    void process() override
    {
        ++count;
        if (onProcess)
            onProcess();
        if (clock)
            clock->advance(step);
    }

    FakeClock* clock;
    double step;
    int count = 0;
    std::function<void()> onProcess;
};

} // namespace korvex::test
