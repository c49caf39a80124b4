#pragma once

#include "ui/DialogWindow.h"

#include <functional>

namespace korvex::test {

// A dialog that is visible while its modal show runs onShowModal (the user working in
// it) and hidden when that returns, as a real modal show returns only once hidden.
class FakeDialogWindow final : public DialogWindow {
public:
    void showModal() override
    {
        ++modalCount;
        visible = true;
        if (onShowModal)
            onShowModal();
        visible = false;
    }
    void showModeless() override
    {
        ++modelessCount;
        visible = true;
    }
    void hide() override
    {
        ++hideCount;
        visible = false;
    }
    bool isVisible() const override { return visible; }

    bool visible = false;
    int modalCount = 0;
    int modelessCount = 0;
    int hideCount = 0;
    std::function<void()> onShowModal;
};

} // namespace korvex::test
