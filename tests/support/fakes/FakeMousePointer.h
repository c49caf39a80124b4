#pragma once

#include "ui/MousePointer.h"

#include <QList>

namespace korvex::test {

// Keeps the current pointer and every pointer set, in order.
class FakeMousePointer final : public MousePointer {
public:
    void set(Pointer pointer) override
    {
        current = pointer;
        history.append(pointer);
    }

    Pointer current = Pointer::Default;
    QList<Pointer> history;
};

} // namespace korvex::test
