#pragma once

// Brings a database up to the newest schema version shipped in server/sql (SQLite)
// or server/sql/postgresql (NNN_name.sql, applied in order, one transaction each; the
// dialect keeps the version reached: PRAGMA user_version, the table korvex_schema).
// A database of a newer version than the files is refused, unchanged.
#include <functional>
#include <map>

namespace korvexd {

class SqlConnection;
class SqlDialect;

// Work the SQL cannot do (hashing old plain passwords), run after the statements of the
// version it is keyed by, inside that version's transaction.
using MigrationSteps = std::map<int, std::function<void(SqlConnection&)>>;

int latestSchemaVersion(const SqlDialect& dialect);
void migrateSchema(SqlConnection& connection, const MigrationSteps& after = {});

} // namespace korvexd
