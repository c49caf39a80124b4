/*
 * Runs single statements prepared directly on the sqlite3 handle that Qt's SQLite driver holds.
 * handleOf digs that handle out of a QSqlDatabase, and the constructor prepares the SQL on it. run
 * binds and steps once. rows steps up to a limit, handing the callback a SqliteRow that reads
 * columns of the current row. Each path resets the statement afterwards, and failures become
 * StoreError carrying sqlite3_errmsg.
 */
#include "store/SqliteStatement.h"

#include "store/SqlRow.h"
#include "store/StoreError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

sqlite3* SqliteStatement::handleOf(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (driver == nullptr || driver->dbmsType() != QSqlDriver::SQLite || !db.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    // The handle is read only when the QVariant's type is named "sqlite3*"; constData then points
    // at the stored pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                           nullptr) != SQLITE_OK)
        throw failure();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

StoreError SqliteStatement::failure() const
{
    return StoreError(u"Datenbankfehler: "_s + QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// The reason is read before the reset, which would let the next statement overwrite it.
void SqliteStatement::throwAndReset()
{
    const StoreError error = failure();
    sqlite3_reset(m_statement);
    throw error;
}

// The bound texts are the caller's and stay alive until the statement has run.
void SqliteStatement::bind(const QVariantList& values)
{
    // A null QString is bound as a zero-length text from this static array, not as NULL.
    static constexpr char16_t empty[] = u"";
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        const int index = int(i) + 1;
        int bound = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(value.constData());
            const void* data = text.isNull() ? static_cast<const void*>(empty) : text.utf16();
            // The length is in bytes, two per UTF-16 unit, so "Abc" is 6. SQLITE_STATIC makes
            // SQLite use the caller's buffer without copying it.
            bound = sqlite3_bind_text16(m_statement, index, data, int(text.size() * 2), SQLITE_STATIC);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
            // Both integer widths go through toLongLong, so a 32-bit int is stored as a 64-bit
            // integer.
            bound = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        default:
            // An invalid or null value becomes NULL. Anything else is converted to text, so a
            // double 1.5 is stored as "1.5". SQLITE_TRANSIENT makes SQLite copy the temporary
            // string, and -1 reads up to its terminating zero.
            bound =
                !value.isValid() || value.isNull()
                    ? sqlite3_bind_null(m_statement, index)
                    : sqlite3_bind_text16(m_statement, index, value.toString().utf16(), -1, SQLITE_TRANSIENT);
        }
        if (bound != SQLITE_OK)
            throw failure();
    }
}

void SqliteStatement::run(const QVariantList& values)
{
    bind(values);
    // Any result but SQLITE_DONE throws, including a returned row.
    if (sqlite3_step(m_statement) != SQLITE_DONE)
        throwAndReset();
    // The reset readies the statement for the next run; its bindings stay until they are bound
    // again.
    sqlite3_reset(m_statement);
}

namespace {

class SqliteRow final : public SqlRow {
public:
    explicit SqliteRow(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    // The row reads whatever row the statement currently stands on, so it is meaningful only
    // inside onRow.
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const override
    {
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        // SQLite returns a null pointer for an SQL NULL, which becomes a null QString.
        return utf8 ? QString::fromUtf8(utf8, sqlite3_column_bytes(m_statement, column)) : QString();
    }

private:
    sqlite3_stmt* m_statement;
};

} // namespace

void SqliteStatement::rows(const QVariantList& values, const std::function<void(const SqlRow&)>& onRow,
    qsizetype most)
{
    bind(values);
    const SqliteRow row(m_statement);
    // With most 50 and 120 matching rows, onRow is called 50 times; with most 0 nothing is
    // stepped.
    for (qsizetype read = 0; read < most; ++read) {
        const int stepped = sqlite3_step(m_statement);
        if (stepped == SQLITE_DONE)
            break;
        if (stepped != SQLITE_ROW)
            throwAndReset();
        try {
            onRow(row);
        } catch (...) {
            // The reset comes before the rethrow so the read lock is released even when the
            // callback fails.
            sqlite3_reset(m_statement);
            throw;
        }
    }
    sqlite3_reset(m_statement);
}

} // namespace korvexd
