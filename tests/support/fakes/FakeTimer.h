#pragma once

#include "ui/Timer.h"

#include <QList>

namespace korvex::test {

// A timer that never ticks by itself: the test calls the owner's handler. Every switch
// is kept in `history`.
class FakeTimer final : public Timer {
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override
    {
        enabled = value;
        history.append(value);
    }

    bool enabled = false;
    QList<bool> history;
};

} // namespace korvex::test
