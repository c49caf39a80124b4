#pragma once

namespace korvex {

// A window timer; its ticks arrive as the owning window's handler calls.
class Timer {
public:
    virtual ~Timer() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace korvex
