#pragma once

// Brings a database up to the newest schema version shipped in server/sql
// (NNN_name.sql, applied in order, one transaction each; PRAGMA user_version holds
// the version reached).
#include <functional>
#include <map>

namespace korvexd {

class SqlConnection;

// Work the SQL cannot do (hashing old plain passwords), run after the statements of the
// version it is keyed by, inside that version's transaction.
using MigrationSteps = std::map<int, std::function<void(SqlConnection&)>>;

int latestSchemaVersion();
void migrateSchema(SqlConnection& connection, const MigrationSteps& after = {});

} // namespace korvexd
