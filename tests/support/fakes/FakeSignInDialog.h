#pragma once

#include "FakeTextBox.h"
#include "db/session/DialogPorts.h"

#include <functional>

namespace korvex::test {

// The sign-in dialog as the session reaches it. A modal show makes it visible, runs
// onShowModal (the user typing and clicking "Anmelden") and hides it again.
// BuAusst_Click counts and runs onExit; wire that to cacheapi::EndProgram() to end
// the program the way the real dialog does.
class FakeSignInDialog final : public SignInDialogPort {
public:
    bool KeinStandardserver() const override { return keinStandardserver; }
    void setKeinStandardserver(bool value) override { keinStandardserver = value; }
    TextBox& BPASSWORT() override { return password; }
    TextBox& BUSER() override { return user; }
    bool isVisible() const override { return visible; }
    void showModal() override
    {
        ++showCount;
        visible = true;
        if (onShowModal)
            onShowModal();
        visible = false;
    }
    void hide() override
    {
        ++hideCount;
        visible = false;
    }
    void BuAusst_Click() override
    {
        ++exitCount;
        if (onExit)
            onExit();
    }

    FakeTextBox password;
    FakeTextBox user;
    bool keinStandardserver = false;
    bool visible = false;
    int showCount = 0;
    int hideCount = 0;
    int exitCount = 0;
    std::function<void()> onShowModal;
    std::function<void()> onExit;
};

} // namespace korvex::test
