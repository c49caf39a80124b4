#pragma once

#include <QtGlobal>

namespace korvex {

class Button;
class cacheapi;

// A long operation started by a button: from construction the hourglass shows and the
// button is disabled (pending window events run, so both appear at once); at the end of
// the scope the pointer is back to normal, the button enabled and events run again.
class BusyButton final {
public:
    BusyButton(cacheapi& api, Button& button);
    ~BusyButton();
    Q_DISABLE_COPY_MOVE(BusyButton)

    // The normal pointer again before the operation ends (for a message box or a
    // preview); the button stays disabled.
    void restorePointer();

private:
    cacheapi& m_api;
    Button& m_button;
    bool m_hourglass = true;
};

} // namespace korvex
