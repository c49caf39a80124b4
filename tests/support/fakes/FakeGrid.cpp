#include "FakeGrid.h"

#include "db/core/KorvexError.h"

namespace korvex::test {

bool FakeGrid::isEnabled() const
{
    return enabled;
}

void FakeGrid::setEnabled(bool value)
{
    enabled = value;
}

void FakeGrid::rebind()
{
    calls.append(QStringLiteral("rebind"));
}

void FakeGrid::refresh()
{
    calls.append(QStringLiteral("refresh"));
}

bool FakeGrid::setFocus()
{
    calls.append(QStringLiteral("setFocus"));
    return !focusFails;
}

} // namespace korvex::test
