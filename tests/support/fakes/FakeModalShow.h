#pragma once

#include "ui/ModalShow.h"

#include <functional>

namespace korvex::test {

// A modal show that runs onShow (the user working in the dialog) and counts the shows.
class FakeModalShow final : public ModalShow {
public:
    void showModal() override
    {
        ++showCount;
        if (onShow)
            onShow();
    }

    int showCount = 0;
    std::function<void()> onShow;
};

} // namespace korvex::test
