/*
 * A database client factory that records each call as a text line on the shared FakeDbServer and
 * answers from that server's fields and script. Objects and result sets it creates get the same
 * server, so their calls land in the same record in call order.
 */
#include "FakeDbFactory.h"

#include "FakeDbObject.h"
#include "FakeDbResultSet.h"

namespace korvex::test {

FakeDbFactory::FakeDbFactory(FakeDbServer& server)
    : m_server(server)
{
}

bool FakeDbFactory::connect(const QString& connectionString)
{
    m_server.record(QLatin1String("connect ") + connectionString);
    // The callback is asked once per configured wait. A false answer gives up with a fixed error,
    // before any scripted answer is taken. For example, with connectWaits 3 and a callback that
    // turns false on its second call, this records "connect given up" and returns false. Without a
    // callback, the loop just runs through.
    for (int i = 0; i < m_server.connectWaits; ++i) {
        if (m_stillWanted && !m_stillWanted()) {
            m_server.record(QStringLiteral("connect given up"));
            m_lastError = QStringLiteral("Verbindungsaufbau abgebrochen");
            return false;
        }
    }
    // A failed connect copies the server's connectError into lastError, and a success clears
    // lastError.
    m_connected = m_server.nextConnectAnswer();
    m_lastError = m_connected ? QString() : m_server.connectError;
    return m_connected;
}

void FakeDbFactory::disconnect()
{
    m_connected = false;
    m_server.record(QStringLiteral("disconnect"));
}

bool FakeDbFactory::isConnected()
{
    return m_connected;
}

std::unique_ptr<DbObject> FakeDbFactory::openObject(const QString& className, const QString& id)
{
    m_server.record(QLatin1String("open ") + className + QLatin1Char(' ') + id);
    // The open is recorded even when the object is missing and a KorvexError with the NotFound
    // code is thrown.
    if (!m_server.object(className, id))
        throw KorvexError(FakeDbServer::NotFound, QLatin1String("Objekt nicht gefunden: ") + className + QLatin1Char(' ') + id);
    return std::make_unique<FakeDbObject>(m_server, className, id);
}

std::unique_ptr<DbObject> FakeDbFactory::newObject(const QString& className)
{
    m_server.record(QLatin1String("new ") + className);
    // An empty id makes the new object keep its properties in its own map, not on the server.
    return std::make_unique<FakeDbObject>(m_server, className, QString());
}

std::unique_ptr<DbResultSet> FakeDbFactory::createResultSet(const QString& className, const QString& query)
{
    m_server.record(QLatin1String("query ") + className + QLatin1Char('.') + query);
    return std::make_unique<FakeDbResultSet>(m_server, className, query);
}

QVariantMap FakeDbFactory::signOn(const QString& company, const QString& user, const QString& password)
{
    m_server.record(QLatin1String("signon ") + company + QLatin1Char(' ') + user);
    return m_server.answerSignOn(company, user, password);
}

QString FakeDbFactory::userByPassword(const QString& company, const QString& password)
{
    m_server.record(QLatin1String("userbypassword ") + company + QLatin1Char(' ') + password);
    // An empty password gives an empty user without a lookup. An unknown password also gives an
    // empty user.
    if (password.isEmpty())
        return {};
    return m_server.usersByPassword.value(password);
}

} // namespace korvex::test
