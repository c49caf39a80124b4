#pragma once

#include "ui/Grid.h"

#include <QStringList>

namespace korvex::test {

// A grid that records what the logic asked of it, in order.
class FakeGrid final : public Grid {
public:
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    void rebind() override;
    void refresh() override;
    bool setFocus() override;

    bool enabled = false;
    bool focusFails = false; // setFocus answers false, as when the window is not shown
    QStringList calls;       // "rebind", "refresh", "setFocus"
};

} // namespace korvex::test
