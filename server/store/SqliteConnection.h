#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

// One open SQLite database with a cache of prepared statements. Every failure throws
// ServiceError(StoreFailure) naming the statement's purpose, never the SQL text.
namespace korvexd {

class SqliteConnection final {
public:
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    Q_DISABLE_COPY_MOVE(SqliteConnection)

    // Prepared once per SQL text, then reused.
    QSqlQuery& prepared(const QString& sql);

    // Binds values in order and runs the statement; SELECTs are read with rows().
    void run(QSqlQuery& query, const QVariantList& values);
    // Runs a SELECT and hands each row to onRow; the statement is reset afterwards so
    // it holds no read lock.
    void rows(const QString& sql, const QVariantList& values, const std::function<void(const QSqlQuery&)>& onRow);
    // Runs one statement without caching it (DDL, pragmas).
    void runOnce(const QString& sql);

    // Runs work inside BEGIN IMMEDIATE ... COMMIT; any exception rolls back and passes on.
    void transaction(const std::function<void()>& work);

    qint64 lastInsertId(const QSqlQuery& query) const;
    void clearCache();

private:
    [[noreturn]] static void fail(QSqlQuery& query);

    QString m_name;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
    bool m_inTransaction = false;
};

} // namespace korvexd
