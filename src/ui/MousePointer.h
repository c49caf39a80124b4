#pragma once

namespace korvex {

// Codes as the windows use them: 0 default, 1 arrow, 11 hourglass.
enum class Pointer { Default = 0, Arrow = 1, Hourglass = 11 };

// The screen's mouse pointer.
class MousePointer {
public:
    virtual ~MousePointer() = default;
    virtual void set(Pointer pointer) = 0;
};

} // namespace korvex
