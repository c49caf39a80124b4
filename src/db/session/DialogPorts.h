#pragma once

#include "ConnectionData.h"

namespace korvex {

class TextBox;

// The server dialog as the database layer reaches it: the connection data its boxes
// show (handed over whole; neither direction touches the server), the picked entry,
// its modal show and hide, and its idle timer.
class ServerDialogPort {
public:
    virtual ~ServerDialogPort() = default;
    virtual ConnectionData connection() const = 0;
    virtual void setConnection(const ConnectionData& data) = 0;
    virtual int ServerObjektID() const = 0; // 255: nothing picked
    // Showing, hiding and the timer switch cannot fail.
    virtual void showModal() = 0;
    virtual void hide() = 0;
    virtual void setLockTimerEnabled(bool enabled) = 0;
};

// The sign-in dialog as the database layer reaches it.
class SignInDialogPort {
public:
    virtual ~SignInDialogPort() = default;
    virtual bool KeinStandardserver() const = 0;
    virtual void setKeinStandardserver(bool value) = 0;
    virtual TextBox& BPASSWORT() = 0;
    virtual TextBox& BUSER() = 0;
    virtual bool isVisible() const = 0;
    virtual void showModal() = 0;
    virtual void hide() = 0;
    // The dialog's exit action ("Abbruch"): ends the program.
    virtual void BuAusst_Click() = 0;
};

} // namespace korvex
