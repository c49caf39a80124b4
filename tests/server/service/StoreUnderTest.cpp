/*
 * Chooses and prepares the database the service tests run on: SQLite files in a temporary
 * directory, or, when KORVEX_TEST_STORE is postgresql, databases in one PostgreSQL cluster that
 * the process creates the first time one is needed. When a database cannot be made, the reason
 * goes into a process-wide message that storeError() returns. RawDatabase gives a test its own Qt
 * SQL connection under a unique connection name, and runSql, scalar and setSchemaVersion use it to
 * read or change a database without going through the service. stopPostgres and startPostgres act
 * on that same cluster.
 */
#include "StoreUnderTest.h"

#include "PgCluster.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::test {
namespace {

// Function-local static, so the cluster is created lazily and the same one is shared by every
// caller in the process.
std::unique_ptr<korvex::test::PgCluster>& clusterSlot()
{
    static std::unique_ptr<korvex::test::PgCluster> cluster;
    return cluster;
}

QString& lastError()
{
    static QString error;
    return error;
}

korvex::test::PgCluster* cluster()
{
    auto& slot = clusterSlot();
    // The cluster is created only once. Later calls reuse it even after it has stopped, which is
    // why its running state is checked on every call.
    if (!slot) {
        slot = std::make_unique<korvex::test::PgCluster>();
        // Stopped with the application, before static objects go.
        qAddPostRoutine([] { clusterSlot().reset(); });
    }
    // A cluster that never started or was stopped gives nullptr and leaves its error text for
    // storeError().
    if (!slot->isRunning()) {
        lastError() = u"no PostgreSQL cluster for the tests: "_s + slot->errorText();
        return nullptr;
    }
    return slot.get();
}

} // namespace

bool onPostgres()
{
    return qEnvironmentVariable("KORVEX_TEST_STORE") == u"postgresql"_s;
}

QString storeName()
{
    return onPostgres() ? u"PostgreSQL"_s : u"SQLite"_s;
}

QString storeError()
{
    return lastError();
}

QString newDatabase(const QTemporaryDir& dir, const QString& name)
{
    // On SQLite the result is only the path "<dir>/<name>.sqlite"; the file is not created here.
    // An invalid directory gives an empty string.
    if (!onPostgres())
        return dir.isValid() ? dir.filePath(name + u".sqlite"_s) : QString();
    auto* pg = cluster();
    if (pg == nullptr)
        return {};
    // The counter keeps names unique within the process: two calls with "Demo" ask for demo_0 and
    // then demo_1.
    static QAtomicInteger<int> counter;
    const QString url = pg->createDatabase(u"%1_%2"_s.arg(name.toLower()).arg(counter.fetchAndAddRelaxed(1)));
    if (url.isEmpty())
        lastError() = pg->errorText();
    return url;
}

RawDatabase::RawDatabase(const QString& database)
{
    // Qt keys connections by name, so each RawDatabase gets its own, such as raw-0 or raw-1, and
    // several can be open at once.
    static QAtomicInteger<int> counter;
    m_name = u"raw-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    // Host, port and user come from the URL, and the database name is the path without its leading
    // slash: a path of "/demo_3" gives "demo_3".
    if (database.startsWith(u"postgresql://"_s)) {
        const QUrl url(database);
        m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
        m_db.setHostName(url.host());
        m_db.setPort(url.port());
        m_db.setUserName(url.userName());
        m_db.setDatabaseName(url.path().mid(1));
    } else {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        m_db.setDatabaseName(database);
    }
    // A failed open only warns, so callers check isOpen().
    if (!m_db.open())
        qWarning("cannot open %s: %s", qPrintable(database), qPrintable(m_db.lastError().text()));
}

RawDatabase::~RawDatabase()
{
    m_db.close();
    // The handle is dropped before the connection is removed; Qt warns when a connection that is
    // still referenced is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void runSql(const QString& database, const QStringList& statements)
{
    RawDatabase raw(database);
    // QVERIFY returns from runSql on failure, so no statement runs on a connection that did not
    // open.
    QVERIFY(raw.isOpen());
    for (const QString& statement : statements) {
        QSqlQuery query(raw.db());
        // The first failing statement stops the loop, and the message names that statement and the
        // driver's error.
        QVERIFY2(query.exec(statement), qPrintable(statement + u": "_s + query.lastError().text()));
    }
}

qint64 scalar(const QString& database, const QString& sql)
{
    RawDatabase raw(database);
    QSqlQuery query(raw.db());
    // -1 stands for no connection, a failed query or no row at all; a NULL first column converts
    // to 0, not -1.
    if (raw.isOpen() && query.exec(sql) && query.next())
        return query.value(0).toLongLong();
    return -1;
}

void setSchemaVersion(const QString& database, int version)
{
    if (database.startsWith(u"postgresql://"_s))
        runSql(database, {u"UPDATE korvex_schema SET version = %1"_s.arg(version)});
    else
        runSql(database, {u"PRAGMA user_version = %1"_s.arg(version)});
}

bool stopPostgres()
{
    // Stopping goes through cluster(), so it creates the cluster if none exists yet; starting does
    // not, and returns false when no cluster was ever created.
    auto* pg = cluster();
    return pg != nullptr && pg->stop();
}

bool startPostgres()
{
    auto& slot = clusterSlot();
    return slot && slot->start();
}

} // namespace korvexd::test
