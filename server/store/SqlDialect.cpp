#include "store/SqlDialect.h"

#include "store/SqlConnection.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

class SqliteDialect final : public SqlDialect {
public:
    QSqlDatabase addDatabase(const StoreLocation& location, const QString& connectionName) const override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        db.setDatabaseName(location.path);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kLockWaitMs));
        return db;
    }

    QStringList sessionStatements() const override
    {
        // WAL lets readers go on while a write commits; FULL makes a commit survive a
        // crash of the machine, not only of the process. The first statement also
        // finds out whether the file is a database at all. Reads go through a mapping of
        // the file: a page the connection's own cache lacks (each further page of a
        // search, the articles of a block of filter entries) costs a memory access, not
        // a system call and a copy each.
        return {u"PRAGMA journal_mode = WAL"_s, u"PRAGMA synchronous = FULL"_s, u"PRAGMA foreign_keys = ON"_s,
            u"PRAGMA mmap_size = 1073741824"_s};
    }

    QString beginStatement() const override { return u"BEGIN IMMEDIATE"_s; }
    // WAL: the snapshot is taken at the first read and held until the end.
    QString beginReadStatement() const override { return u"BEGIN DEFERRED"_s; }
    QString schemaFolder() const override { return u":/korvexd/sql"_s; }

    int schemaVersion(SqlConnection& connection) const override
    {
        int version = 0;
        connection.rows(u"PRAGMA user_version"_s, {}, [&](const QSqlQuery& row) { version = row.value(0).toInt(); });
        return version;
    }

    void setSchemaVersion(SqlConnection& connection, int version) const override
    {
        connection.runOnce(u"PRAGMA user_version = %1"_s.arg(version));
    }

    void lockSchema(SqlConnection&) const override {} // BEGIN IMMEDIATE holds the file's write lock

    QString textType() const override { return u"TEXT"_s; }
    QString lockAgainstWrites(const QString&) const override { return {}; } // BEGIN IMMEDIATE holds the file

    QString leadingNumber(const QString& expression) const override
    {
        return u"CAST(%1 AS INTEGER)"_s.arg(expression);
    }

    QStringList dropSecondaryIndexes(SqlConnection& connection, const QString& table) const override
    {
        QStringList names;
        QStringList definitions;
        connection.rows(u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
                        " AND (? = '' OR tbl_name = ?)"_s,
            {table, table},
            [&](const QSqlQuery& r) {
                names.append(r.value(0).toString());
                definitions.append(r.value(1).toString());
            });
        for (const QString& name : std::as_const(names))
            connection.runOnce(u"DROP INDEX \"%1\""_s.arg(name));
        return definitions;
    }

    QStringList afterBulkFill() const override { return {u"PRAGMA optimize"_s}; }
    // 64 MiB of pages: the indexes of a large import stay in memory, however long the file.
    QStringList bulkSessionStatements() const override { return {u"PRAGMA cache_size = -65536"_s}; } // INTEGER PRIMARY KEY follows MAX(id)
};

class PostgresDialect final : public SqlDialect {
public:
    QSqlDatabase addDatabase(const StoreLocation& location, const QString& connectionName) const override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
        db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
        db.setUserName(location.user);
        db.setDatabaseName(location.database);
        // No password here: libpq takes it from PGPASSWORD or the password file. An
        // unreachable host is given up on after 10 s unless the URL says otherwise.
        QString options = u"application_name=korvexd"_s;
        if (!location.options.contains(u"connect_timeout="_s))
            options += u" connect_timeout=10"_s;
        if (!location.options.isEmpty())
            options += u' ' + location.options;
        db.setConnectOptions(options);
        return db;
    }

    QStringList sessionStatements() const override { return {}; }
    QString beginStatement() const override { return u"BEGIN"_s; }
    QString beginReadStatement() const override { return u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s; }
    QString schemaFolder() const override { return u":/korvexd/sql/postgresql"_s; }

    int schemaVersion(SqlConnection& connection) const override
    {
        // Read from pg_class with the statement's own snapshot: a name lookup such as
        // to_regclass may still miss a table another server committed a moment ago.
        bool exists = false;
        connection.rows(u"SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                        " WHERE c.relname = 'korvex_schema' AND n.nspname = current_schema()"_s,
            {}, [&](const QSqlQuery& row) { exists = row.value(0).toLongLong() > 0; });
        int version = 0;
        if (exists)
            connection.rows(u"SELECT version FROM korvex_schema"_s, {}, [&](const QSqlQuery& row) { version = row.value(0).toInt(); });
        return version;
    }

    void setSchemaVersion(SqlConnection& connection, int version) const override
    {
        connection.runOnce(u"CREATE TABLE IF NOT EXISTS korvex_schema (version INTEGER NOT NULL)"_s);
        connection.runOnce(u"DELETE FROM korvex_schema"_s);
        connection.runOnce(u"INSERT INTO korvex_schema (version) VALUES (%1)"_s.arg(version));
    }

    void lockSchema(SqlConnection& connection) const override
    {
        // Released with the transaction; the number is korvexd's own ("KORVEX" in ASCII).
        connection.runOnce(u"SELECT pg_advisory_xact_lock(75798682)"_s);
    }

    QString textType() const override { return u"TEXT COLLATE \"C\""_s; }
    QString lockAgainstWrites(const QString& table) const override
    {
        return u"LOCK TABLE %1 IN SHARE MODE"_s.arg(table); // readers go on, writers wait
    }

    QString leadingNumber(const QString& expression) const override
    {
        return u"COALESCE(CAST(substring(CAST(%1 AS TEXT) FROM '^\\s*([+-]?[0-9]+)') AS NUMERIC), 0)"_s.arg(expression);
    }

    QStringList dropSecondaryIndexes(SqlConnection&, const QString&) const override { return {}; }
    QStringList bulkSessionStatements() const override { return {}; }
    QStringList afterBulkFill() const override
    {
        // The connection entries are filled with their own ids; their identity must
        // continue after the highest.
        return {u"SELECT setval(pg_get_serial_sequence('kassasw', 'id'), COALESCE(MAX(id), 0) + 1, false) FROM kassasw"_s,
            u"ANALYZE"_s};
    }
};

} // namespace

const SqlDialect& dialectFor(StoreLocation::Kind kind)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (kind == StoreLocation::Kind::Postgres)
        return postgres;
    return sqlite;
}

} // namespace korvexd
