#pragma once

#include "ui/Clock.h"

namespace korvex {

// The local wall clock.
class QtClock final : public Clock {
public:
    double secondsSinceMidnight() const override;
};

} // namespace korvex
