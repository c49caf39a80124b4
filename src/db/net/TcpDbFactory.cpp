/*
 * Turns a connection string into one TcpConnection and hands out objects and result sets that
 * share it. connect() first drops any previous connection, then parses the target, and keeps the
 * new connection only when open() succeeds. A failed connect therefore leaves no connection and a
 * reason in m_lastError. Every other operation goes through liveConnection(), sends one request
 * and wraps the handle from the answer. Objects and result sets hold the shared_ptr, so the
 * TcpConnection object lives on after disconnect() for as long as they keep it.
 */
#include "TcpDbFactory.h"

#include "TcpDbObject.h"
#include "TcpDbResultSet.h"

#include "db/core/KorvexError.h"

using namespace Qt::Literals::StringLiterals;
using korvex::protocol::Request;

namespace korvex {

TcpDbFactory::TcpDbFactory(const TcpTimeouts& timeouts, const TcpTls& tls, int rowBatch)
    : m_timeouts(timeouts)
    , m_tls(tls)
    , m_rowBatch(rowBatch)
{
}

qint64 TcpDbFactory::requestCount() const
{
    return m_connection ? m_connection->requestCount() : 0;
}

TcpDbFactory::~TcpDbFactory()
{
    disconnect();
}

bool TcpDbFactory::connect(const QString& connectionString)
{
    // The old session ends even when the new string turns out invalid, and clearing m_lastError
    // keeps a stale reason from surviving a successful connect.
    disconnect();
    m_lastError.clear();
    const auto target = parseConnectionString(connectionString);
    if (!target) {
        m_lastError = tr("Ungültige Verbindungsangabe \"%1\" (erwartet cn_iptcp:Server[Port]:Namensraum)")
                          .arg(connectionString);
        return false;
    }
    // Built locally and moved in only after open() succeeds, so after a failed or throwing attempt
    // m_connection stays empty and isConnected() answers false.
    auto connection = std::make_shared<TcpConnection>(m_timeouts, m_tls);
    // m_stillWanted is the callback from setConnectWait(), so the caller can give up the wait.
    if (!connection->open(*target, &m_lastError, m_stillWanted))
        return false;
    m_connection = std::move(connection);
    return true;
}

void TcpDbFactory::disconnect()
{
    if (m_connection) {
        // Closing before the reset matters because handles still share the connection: the reset
        // alone would not end the session, and closing makes their isOpen() false.
        m_connection->close();
        m_connection.reset();
    }
}

bool TcpDbFactory::isConnected()
{
    return m_connection && m_connection->isOpen();
}

std::shared_ptr<TcpConnection> TcpDbFactory::liveConnection()
{
    // Only presence is checked; a connection the server has closed passes here, and the call
    // itself then raises the connection's own error.
    if (!m_connection)
        throw KorvexError(KorvexError::NotConnected, tr("Keine Verbindung zum Server"));
    return m_connection;
}

std::unique_ptr<DbObject> TcpDbFactory::openObject(const QString& className, const QString& id)
{
    auto connection = liveConnection();
    const qint64 handle = connection->call(Request::open(className, id)).handle;
    return std::make_unique<TcpDbObject>(std::move(connection), handle);
}

std::unique_ptr<DbObject> TcpDbFactory::newObject(const QString& className)
{
    auto connection = liveConnection();
    const qint64 handle = connection->call(Request::newObject(className)).handle;
    return std::make_unique<TcpDbObject>(std::move(connection), handle);
}

std::unique_ptr<DbResultSet> TcpDbFactory::createResultSet(const QString& className, const QString& query)
{
    auto connection = liveConnection();
    const qint64 handle = connection->call(Request::createQuery(className, query)).handle;
    // The result set gets the factory's row batch size, which decides whether it reads rows in
    // batches or one request per next and column.
    return std::make_unique<TcpDbResultSet>(std::move(connection), handle, m_rowBatch);
}

QVariantMap TcpDbFactory::signOn(const QString& company, const QString& user, const QString& password)
{
    return liveConnection()->call(Request::signOn(company, user, password)).identity;
}

QString TcpDbFactory::userByPassword(const QString& company, const QString& password)
{
    return liveConnection()->call(Request::userByPassword(company, password)).value.toString();
}

} // namespace korvex
