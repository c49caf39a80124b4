#pragma once

namespace korvex {

// Local time of day, for waits between connection attempts.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double secondsSinceMidnight() const = 0;
};

} // namespace korvex
