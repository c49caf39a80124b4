#pragma once

#include <QtGlobal>

namespace korvex {

class cacheapi;

// One database access as a scope: BeginDbAccess on construction, EndDbAccess when the
// scope is left, also by an error, so AccessDepth, the idle timer and the pointer
// always come back. When BeginDbAccess itself fails nothing was opened and nothing is
// given back.
class ScopedDbAccess final {
public:
    ScopedDbAccess(cacheapi& api, bool showHourglass, bool quiet);
    ~ScopedDbAccess();
    Q_DISABLE_COPY_MOVE(ScopedDbAccess)

    // Gives the access back now instead of at the end of the scope.
    void release();

private:
    cacheapi& m_api;
    bool m_showHourglass;
    bool m_open = false;
};

} // namespace korvex
