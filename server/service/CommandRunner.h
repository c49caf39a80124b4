#pragma once

#include "service/XecuteCommand.h"

#include <QString>

namespace korvexd {

struct SessionContext;

// Runs one accepted command line in a session and returns what it writes.
QString runXecute(SessionContext& session, const XecuteCommand& command);

// The company a command line names, as it is run (see XecuteCommand::Company); empty
// when it names none, or names the session's company before that is set.
QString companyNamedBy(const SessionContext& session, const XecuteCommand& command);

} // namespace korvexd
