#pragma once

#include "service/XecuteCommand.h"

#include <QString>

namespace korvexd {

struct SessionContext;

// Runs one accepted command line in a session and returns what it writes.
QString runXecute(SessionContext& session, const XecuteCommand& command);

} // namespace korvexd
