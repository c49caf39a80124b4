#pragma once

#include "store/StoreLocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// What differs between the databases SqlStore runs on; every other statement of the
// store is written once, in SQL that SQLite and PostgreSQL both accept.
namespace korvexd {

class SqlConnection;

class SqlDialect {
public:
    // How long a connection waits for another's lock before it fails.
    static constexpr int kLockWaitMs = 5000;

    virtual ~SqlDialect() = default;

    // Qt's driver, set up for location (not yet opened).
    virtual QSqlDatabase addDatabase(const StoreLocation& location, const QString& connectionName) const = 0;
    // Run on each new connection.
    virtual QStringList sessionStatements() const = 0;
    // Starts a write transaction; with SQLite it takes the write lock at once, so two
    // writers queue at the start instead of one failing at its first write.
    virtual QString beginStatement() const = 0;
    // Starts a transaction that only reads, all of it from one snapshot, and takes no
    // write lock.
    virtual QString beginReadStatement() const = 0;

    // Resource folder of the schema files, NNN_name.sql.
    virtual QString schemaFolder() const = 0;
    // 0 for an empty database.
    virtual int schemaVersion(SqlConnection& connection) const = 0;
    virtual void setSchemaVersion(SqlConnection& connection, int version) const = 0;
    // Inside a migration's transaction, before the version is read again: keeps two
    // servers starting at once on one empty database from both creating the tables.
    virtual void lockSchema(SqlConnection& connection) const = 0;

    // Run first in a write transaction that must keep other sessions from writing to
    // table until it ends ("" where the transaction holds the whole database already).
    virtual QString lockAgainstWrites(const QString& table) const = 0;
    // The column type of a text compared and sorted by its bytes, as the schema's are.
    virtual QString textType() const = 0;

    // The number a text starts with, as SQLite's CAST(text AS INTEGER) reads it (0 for
    // none): the order of filter numbers.
    virtual QString leadingNumber(const QString& expression) const = 0;

    // Secondary indexes dropped before a bulk fill and made again after it: their
    // CREATE statements (empty when the database keeps them). table: only that table's
    // ("": every table's).
    virtual QStringList dropSecondaryIndexes(SqlConnection& connection, const QString& table = {}) const = 0;
    // Run on a connection that writes many rows at once (an import): a larger page cache.
    virtual QStringList bulkSessionStatements() const = 0;
    // After a bulk fill (committed): ids handed out from now on follow the filled ones,
    // and the planner gets fresh statistics.
    virtual QStringList afterBulkFill() const = 0;
};

const SqlDialect& dialectFor(StoreLocation::Kind kind);

} // namespace korvexd
