#pragma once

namespace korvex {

// Lets pending window events run (repaints, clicks) during long work and waits.
class PendingEvents {
public:
    virtual ~PendingEvents() = default;
    virtual void process() = 0;
};

} // namespace korvex
