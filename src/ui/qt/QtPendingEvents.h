#pragma once

#include "ui/PendingEvents.h"

namespace korvex {

// Runs the events that are waiting. Callers poll this in loops (waits between
// connection attempts), so with nothing to do it yields the processor for a moment
// instead of spinning.
class QtPendingEvents final : public PendingEvents {
public:
    void process() override;
};

} // namespace korvex
