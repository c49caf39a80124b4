#pragma once

#include "ui/MousePointer.h"

namespace korvex {

// The screen pointer as the application's override cursor. The pointer is one state,
// not a stack: setting it twice and back once restores the normal pointer.
class QtMousePointer final : public MousePointer {
public:
    void set(Pointer pointer) override;

private:
    bool m_overridden = false;
};

} // namespace korvex
