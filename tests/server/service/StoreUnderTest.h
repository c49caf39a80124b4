#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The store the service tests run on. CTest runs each of them twice: on SQLite files,
// and with KORVEX_TEST_STORE=postgresql on a PostgreSQL cluster that the test process
// starts for itself (PgCluster, one per process, stopped when the application ends).
namespace korvexd::test {

bool onPostgres();
QString storeName(); // "SQLite" or "PostgreSQL", for messages

// A fresh, empty database: a file named after name in dir, or a new database in the
// cluster. Empty when it cannot be made (the reason is in storeError()).
QString newDatabase(const QTemporaryDir& dir, const QString& name);
QString storeError();


// A plain Qt connection to a test database, for checks behind the service's back.
class RawDatabase final {
public:
    explicit RawDatabase(const QString& database);
    ~RawDatabase();
    Q_DISABLE_COPY_MOVE(RawDatabase)

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Runs SQL on a database behind its service's back.
void runSql(const QString& database, const QStringList& statements);
// One number from SQL (-1 when there is none).
qint64 scalar(const QString& database, const QString& sql);
// Sets the schema version a database claims, where each store keeps it.
void setSchemaVersion(const QString& database, int version);

// Stops and starts the PostgreSQL server under the running tests (PostgreSQL runs only).
bool stopPostgres();
bool startPostgres();

} // namespace korvexd::test
