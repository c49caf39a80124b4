#pragma once

#include "ui/PopupMenu.h"

#include <functional>

namespace korvex::test {

// Counts the pop-ups; onPopUp runs while the menu is open (the user choosing an item).
class FakePopupMenu final : public PopupMenu {
public:
    void popUp() override
    {
        ++popUpCount;
        if (onPopUp)
            onPopUp();
    }

    int popUpCount = 0;
    std::function<void()> onPopUp;
};

} // namespace korvex::test
