#pragma once

#include "net/ServerOptions.h"
#include "store/PasswordHash.h"
#include "store/StoreLocation.h"

// The commands of korvexd that work on a database and exit instead of serving:
// --import, --export, --backup and --list-users. Each returns korvexd's exit code: 0
// done, 1 refused or failed (the reason on standard error), 2 a wrong command line.
namespace korvexd {

int runTransfer(const ServerOptions& options, const StoreLocation& database, const PasswordCost& cost);
int runBackup(const ServerOptions& options, const StoreLocation& database);
int runListUsers(const ServerOptions& options, const StoreLocation& database, const PasswordCost& cost);

} // namespace korvexd
