#include "store/SqlConnection.h"

#include "store/SqlDialect.h"
#include "store/SqlRow.h"
#include "store/SqliteStatement.h"
#include "store/StoreError.h"

#include <QAtomicInteger>
#include <sqlite3.h>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

QString uniqueConnectionName()
{
    static QAtomicInteger<int> counter;
    return u"korvexd-store-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

[[noreturn]] void storeFailure(const QString& what)
{
    throw StoreError(u"Datenbankfehler: "_s + what);
}

// SQLite's failures that the file or the disk cause, in German: its own texts are English,
// and they reach users (5008) and administrators (a backup onto a full disk). Empty for
// the others, whose text is a developer's.
QString sqliteReasonInGerman(int primaryCode)
{
    switch (primaryCode) {
    case SQLITE_FULL:
        return u"kein Platz mehr auf dem Datenträger"_s;
    case SQLITE_IOERR:
        return u"Ein-/Ausgabefehler des Datenträgers"_s;
    case SQLITE_CANTOPEN:
        return u"die Datenbankdatei lässt sich nicht öffnen oder anlegen"_s;
    case SQLITE_READONLY:
        return u"die Datenbank ist nur lesbar"_s;
    case SQLITE_CORRUPT:
        return u"die Datenbankdatei ist beschädigt"_s;
    case SQLITE_NOTADB:
        return u"die Datei ist keine Datenbank"_s;
    case SQLITE_PERM:
        return u"keine Berechtigung"_s;
    default:
        return {};
    }
}

} // namespace

SqlConnection::SqlConnection(const StoreLocation& location, const SqlDialect& dialect)
    : m_location(location)
    , m_dialect(dialect)
    , m_name(uniqueConnectionName())
{
    m_db = dialect.addDatabase(location, m_name);
    try {
        open();
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

void SqlConnection::open()
{
    if (!m_db.open()) {
        // The driver's reason names host, port and user at most, never the password.
        storeFailure(u"Datenbank %1 nicht zu öffnen: %2"_s.arg(m_location.display(), m_db.lastError().text().simplified()));
    }
    for (const QString& statement : m_dialect.sessionStatements())
        runSetUp(statement);
    m_sqlite = SqliteStatement::handleOf(m_db);
}

// Switching a new SQLite database to WAL takes its write lock after a read. Of two
// connections doing that at once (servers starting together), SQLite refuses one at once
// rather than let it wait for the other, which would deadlock; it asks again until the
// other is done, as long as a lock is waited for.
void SqlConnection::runSetUp(const QString& sql)
{
    constexpr int kSqliteBusy = 5;
    const QDeadlineTimer deadline(SqlDialect::kLockWaitMs);
    for (;;) {
        QSqlQuery query(m_db);
        if (query.exec(sql)) {
            query.finish();
            return;
        }
        // The driver gives SQLite's code, extended or not: its low byte is the primary one.
        if ((query.lastError().nativeErrorCode().toInt() & 0xff) != kSqliteBusy || deadline.hasExpired())
            fail(query);
        QThread::msleep(10);
    }
}

bool SqlConnection::reconnectAfterLoss()
{
    if (usable())
        return false; // the statement itself failed: no reason to run it again
    clearCache();
    m_db.close();
    m_sqlite = nullptr;
    try {
        open();
    } catch (const StoreError&) {
        return false;
    }
    m_failed = false;
    return true;
}

SqlConnection::~SqlConnection()
{
    clearCache(); // SQLite closes only once no statement of its handle is left
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery& SqlConnection::prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return *it;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query);
    return *m_statements.insert(sql, std::move(query));
}

void SqlConnection::run(QSqlQuery& query, const QVariantList& values)
{
    // An empty text from the wire may arrive as a null QString, which the driver binds
    // as NULL: "? = ''" would then be false and an empty code ("all") would match
    // nothing. Text parameters are therefore always bound as text; NULL is bound only
    // for a value that holds no text at all (an unset number).
    static const QString emptyText = QString(QLatin1StringView(""));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.bindValue(int(i), nullText ? QVariant(emptyText) : value);
    }
    if (!query.exec())
        fail(query);
}

void SqlConnection::rows(const QString& sql, const QVariantList& values,
    const std::function<void(const QSqlQuery&)>& onRow)
{
    bool delivered = false;
    const auto attempt = [&] {
        QSqlQuery& query = prepared(sql);
        run(query, values);
        try {
            while (query.next()) {
                delivered = true;
                onRow(query);
            }
        } catch (...) {
            query.finish();
            throw;
        }
        const bool failed = query.lastError().isValid();
        if (failed)
            fail(query);
        query.finish();
    };
    try {
        attempt();
    } catch (const StoreError&) {
        if (m_inTransaction || delivered || !reconnectAfterLoss())
            throw;
        attempt();
    }
}

namespace {

// A row of Qt's interface, where SQLite's own is not at hand.
class QtRow final : public SqlRow {
public:
    explicit QtRow(const QSqlQuery& query)
        : m_query(query)
    {
    }
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    QString text(int column) const override { return m_query.value(column).toString(); }

private:
    const QSqlQuery& m_query;
};

} // namespace

void SqlConnection::quickRows(const QString& sql, const QVariantList& values,
    const std::function<void(const SqlRow&)>& onRow, qsizetype most)
{
    if (!m_sqlite) {
        qsizetype read = 0;
        rows(sql, values, [&](const QSqlQuery& query) {
            if (read++ < most)
                onRow(QtRow(query));
        });
        return;
    }
    auto it = m_sqliteStatements.find(sql);
    if (it == m_sqliteStatements.end())
        it = m_sqliteStatements.emplace(sql, std::make_unique<SqliteStatement>(m_sqlite, sql)).first;
    try {
        it->second->rows(values, onRow, most);
    } catch (const StoreError&) {
        m_failed = true;
        throw;
    }
}

std::optional<QString> SqlConnection::firstText(const QString& sql, const QVariantList& values)
{
    std::optional<QString> text;
    quickRows(sql, values, [&](const SqlRow& row) { text = row.text(0); }, 1);
    return text;
}

void SqlConnection::runOnce(const QString& sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        fail(query);
    query.finish();
}

void SqlConnection::transaction(const std::function<void()>& work)
{
    runTransaction(m_dialect.beginStatement(), work);
}

void SqlConnection::transaction(int lockWaitMs, const std::function<void()>& work)
{
    runTransaction(m_dialect.beginStatement(), work, lockWaitMs);
}

void SqlConnection::readTransaction(const std::function<void()>& work)
{
    runTransaction(m_dialect.beginReadStatement(), work);
}

void SqlConnection::runTransaction(const QString& begin, const std::function<void()>& work, int lockWaitMs)
{
    if (m_inTransaction) { // nested use joins the running transaction
        work();
        return;
    }
    // SQLite waits for the write lock at BEGIN, as long as its busy time-out says.
    if (m_sqlite && lockWaitMs >= 0)
        sqlite3_busy_timeout(m_sqlite, lockWaitMs);
    const auto beginOnce = [&] {
        try {
            runOnce(begin);
        } catch (const StoreError&) {
            if (m_sqlite && lockWaitMs >= 0)
                sqlite3_busy_timeout(m_sqlite, SqlDialect::kLockWaitMs);
            throw;
        }
        if (m_sqlite && lockWaitMs >= 0)
            sqlite3_busy_timeout(m_sqlite, SqlDialect::kLockWaitMs);
    };
    try {
        beginOnce();
    } catch (const StoreBusy&) {
        throw;
    } catch (const StoreError&) {
        if (!reconnectAfterLoss())
            throw;
        beginOnce();
    }
    m_inTransaction = true;
    try {
        if (!m_sqlite && lockWaitMs >= 0)
            runOnce(u"SET LOCAL lock_timeout = %1"_s.arg(qMax(lockWaitMs, 1)));
        work();
        runOnce(u"COMMIT"_s);
        m_inTransaction = false;
    } catch (...) {
        m_inTransaction = false;
        QSqlQuery rollback(m_db);
        rollback.exec(u"ROLLBACK"_s);
        throw;
    }
}

std::optional<qint64> SqlConnection::returning(const QString& sql, const QVariantList& values)
{
    std::optional<qint64> value;
    rows(sql, values, [&](const QSqlQuery& row) {
        if (!value)
            value = row.value(0).toLongLong();
    });
    return value;
}

void SqlConnection::clearCache()
{
    m_statements.clear();
    m_sqliteStatements.clear();
}

bool SqlConnection::usable()
{
    if (!m_failed)
        return true;
    QSqlQuery ping(m_db);
    if (!ping.exec(u"SELECT 1"_s))
        return false;
    m_failed = false;
    return true;
}

void SqlConnection::fail(QSqlQuery& query)
{
    m_failed = true;
    const QSqlError error = query.lastError();
    query.finish();
    // Another writer's lock, waited for in vain: SQLite's SQLITE_BUSY (its primary code in
    // the low byte), PostgreSQL's lock_not_available.
    constexpr int kSqliteBusy = 5;
    const QString code = error.nativeErrorCode();
    if (m_sqlite ? (code.toInt() & 0xff) == kSqliteBusy : code == u"55P03"_s)
        throw StoreBusy(u"Datenbankfehler: die Datenbank ist von einem anderen Schreiber belegt"_s);
    if (const QString german = m_sqlite ? sqliteReasonInGerman(code.toInt() & 0xff) : QString(); !german.isEmpty())
        storeFailure(u"%1 (SQLite %2)"_s.arg(german, code));
    storeFailure(error.text());
}

} // namespace korvexd
