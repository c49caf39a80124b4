#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// One statement prepared on a connection's own SQLite handle, beside Qt's statements on
// the same handle (so it shares their transaction). Binding through Qt costs several
// times what an indexed SQLite read or insert itself costs; the hot paths (a description
// looked up for every typed number, an import's million rows) use this instead. Every
// failure throws StoreError with SQLite's reason.
namespace korvexd {

class SqlRow;
class StoreError;

class SqliteStatement final {
public:
    // The SQLite handle under db, or nullptr when db is no open SQLite connection.
    static sqlite3* handleOf(const QSqlDatabase& db);

    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    Q_DISABLE_COPY_MOVE(SqliteStatement)

    // Runs a statement that gives no rows with values bound in order, as SqlConnection
    // binds them: a text as text (a null one as ""), numbers as integers, anything without
    // a value as NULL.
    void run(const QVariantList& values);
    // Runs a SELECT with values bound as run() binds them and hands each row to onRow, at
    // most `most` of them. The statement is reset before returning (also when onRow
    // throws), so that it holds no read lock.
    void rows(const QVariantList& values, const std::function<void(const SqlRow&)>& onRow, qsizetype most);

private:
    StoreError failure() const;
    [[noreturn]] void throwAndReset();
    void bind(const QVariantList& values);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace korvexd
