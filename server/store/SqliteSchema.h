#pragma once

// Brings a database up to the newest schema version shipped in server/sql
// (NNN_name.sql, applied in order, one transaction each; PRAGMA user_version holds
// the version reached).
namespace korvexd {

class SqliteConnection;

int latestSchemaVersion();
void migrateSchema(SqliteConnection& connection);

} // namespace korvexd
