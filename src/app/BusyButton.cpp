/*
 * Marks a button's long operation for one scope: the constructor sets the hourglass and disables
 * the button, the destructor undoes both, and m_hourglass stops the pointer being reset twice.
 */
#include "BusyButton.h"

#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/MousePointer.h"
#include "ui/PendingEvents.h"

namespace korvex {

BusyButton::BusyButton(cacheapi& api, Button& button)
    : m_api(api)
    , m_button(button)
{
    m_api.pointer().set(Pointer::Hourglass);
    m_button.setEnabled(false);
    // Pending events run so the pointer and the disabled look show before the work starts.
    m_api.events().process();
}

BusyButton::~BusyButton()
{
    restorePointer();
    m_button.setEnabled(true);
    m_api.events().process();
}

void BusyButton::restorePointer()
{
    if (!m_hourglass)
        return;
    m_api.pointer().set(Pointer::Default);
    m_hourglass = false;
}

} // namespace korvex
