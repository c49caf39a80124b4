#pragma once

#include "store/StoreLocation.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;

// One open database connection with a cache of prepared statements, used by one
// thread only (see SqlStore). Every failure throws StoreError
// with the driver's reason, never the SQL text.
namespace korvexd {

class SqlDialect;
class SqlRow;
class SqliteStatement;

class SqlConnection final {
public:
    SqlConnection(const StoreLocation& location, const SqlDialect& dialect);
    ~SqlConnection();
    Q_DISABLE_COPY_MOVE(SqlConnection)

    // Prepared once per SQL text, then reused.
    QSqlQuery& prepared(const QString& sql);

    // Binds values in order and runs the statement; SELECTs are read with rows().
    void run(QSqlQuery& query, const QVariantList& values);
    // Runs a SELECT and hands each row to onRow; the statement is reset afterwards so
    // it holds no read lock. Outside a transaction, a statement that fails because the
    // connection was lost (the server restarted) is run once more on a new connection.
    void rows(const QString& sql, const QVariantList& values, const std::function<void(const QSqlQuery&)>& onRow);
    // Runs a SELECT as rows() does, for the hot reads: on SQLite through SQLite's own
    // interface, which costs a fraction of Qt's binding and row caching.
    // A look-up that wants one row passes most = 1 and spares the step that finds no more.
    void quickRows(const QString& sql, const QVariantList& values, const std::function<void(const SqlRow&)>& onRow,
        qsizetype most = std::numeric_limits<qsizetype>::max());
    // The first column of the first row as text (NULL as a null QString); nullopt when
    // there is no row. Through quickRows, reading one row.
    std::optional<QString> firstText(const QString& sql, const QVariantList& values);
    // Runs one statement without caching it (DDL, pragmas).
    void runOnce(const QString& sql);

    // Runs work inside the dialect's BEGIN ... COMMIT; any exception rolls back and
    // passes on. A BEGIN that finds the connection lost begins again on a new one.
    void transaction(const std::function<void()>& work);
    // As transaction(), but a lock held by another writer is waited for at most
    // lockWaitMs (SQLite: for the write lock at the start; PostgreSQL: for each row or
    // table lock); then StoreBusy, with everything rolled back.
    void transaction(int lockWaitMs, const std::function<void()>& work);
    // Runs work inside the dialect's read transaction: every read sees one snapshot of
    // the database, and no write lock is taken.
    void readTransaction(const std::function<void()>& work);

    // Runs an INSERT ... RETURNING id (or an UPDATE ... RETURNING) and gives the first
    // row's first column; nullopt when the statement touched no row.
    std::optional<qint64> returning(const QString& sql, const QVariantList& values);

    const SqlDialect& dialect() const { return m_dialect; }
    const StoreLocation& location() const { return m_location; }
    // The connection's own SQLite handle (for SqliteStatement), nullptr when it is not SQLite.
    sqlite3* sqliteHandle() const { return m_sqlite; }
    void clearCache();

    // False after a failure when the database no longer answers a trivial query: the
    // connection is lost and must be replaced.
    bool usable();

private:
    [[noreturn]] void fail(QSqlQuery& query);
    void open();
    void runSetUp(const QString& sql);
    // After a failure: true when the connection was lost and is open again (statements
    // prepared on the old one are dropped); false when it still answers (the statement
    // itself failed) or cannot be opened now.
    bool reconnectAfterLoss();
    void runTransaction(const QString& begin, const std::function<void()>& work, int lockWaitMs = -1);

    const StoreLocation m_location;
    const SqlDialect& m_dialect;
    QString m_name;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
    sqlite3* m_sqlite = nullptr; // m_db's own handle when it is SQLite
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>> m_sqliteStatements;
    bool m_inTransaction = false;
    bool m_failed = false; // a statement failed since the connection last answered
};

} // namespace korvexd
