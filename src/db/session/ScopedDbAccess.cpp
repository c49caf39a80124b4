/*
 * Pairs BeginDbAccess with one EndDbAccess; m_open is set only after Begin returns and cleared
 * before End, so a failed Begin or an earlier release() ends nothing twice.
 */
#include "ScopedDbAccess.h"

#include "cacheapi.h"

namespace korvex {

ScopedDbAccess::ScopedDbAccess(cacheapi& api, bool showHourglass, bool quiet)
    : m_api(api)
    , m_showHourglass(showHourglass)
{
    m_api.BeginDbAccess(showHourglass, quiet);
    m_open = true;
}

ScopedDbAccess::~ScopedDbAccess()
{
    release();
}

void ScopedDbAccess::release()
{
    if (!m_open)
        return;
    m_open = false;
    m_api.EndDbAccess(m_showHourglass);
}

} // namespace korvex
