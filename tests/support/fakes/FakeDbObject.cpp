/*
 * A DbObject on a FakeDbServer. Each instance counts in the server's openHandles from construction
 * until its first close. It records its get, set, call, save and close calls on the server. It
 * reads and writes properties in the server's stored map for its class and id when there is one,
 * else in a map of its own.
 */
#include "FakeDbObject.h"

#include "db/core/KorvexError.h"

namespace korvex::test {

FakeDbObject::FakeDbObject(FakeDbServer& server, QString className, QString id)
    : m_server(server)
    , m_className(std::move(className))
    , m_id(std::move(id))
{
    ++m_server.openHandles;
}

FakeDbObject::~FakeDbObject()
{
    // The destructor closes a still-open object, so openHandles balances even when a test forgets
    // to close it.
    if (!m_open)
        return;
    try {
        close();
    } catch (const KorvexError&) {
        // A failing close is ignored, as everywhere.
    }
}

QVariantMap& FakeDbObject::properties()
{
    // Looked up on every access: with an empty id, or while the server has no such object, the
    // object's own map is used.
    QVariantMap* stored = m_id.isEmpty() ? nullptr : m_server.object(m_className, m_id);
    return stored ? *stored : m_own;
}

QVariant FakeDbObject::property(const QString& name)
{
    m_server.record(QLatin1String("get ") + m_className + QLatin1Char('.') + name);
    return properties().value(name);
}

void FakeDbObject::setProperty(const QString& name, const QVariant& value)
{
    m_server.record(QLatin1String("set ") + m_className + QLatin1Char('.') + name + QLatin1Char('=') + value.toString());
    properties().insert(name, value);
}

QVariant FakeDbObject::call(const QString& method, const QVariantList& args)
{
    m_server.record(QLatin1String("call ") + m_className + QLatin1Char('.') + method + QLatin1Char('(')
                    + FakeDbServer::joined(args) + QLatin1Char(')'));
    // The answer comes from the server's script, and the recorded line lists the arguments joined.
    return m_server.answerCall(m_className, method, args);
}

void FakeDbObject::save()
{
    // Only records the save, since properties were already written on set.
    m_server.record(QLatin1String("save ") + m_className + QLatin1Char(' ') + m_id);
}

void FakeDbObject::close()
{
    // A repeated close is recorded again, but openHandles is decremented only once.
    if (m_open) {
        m_open = false;
        --m_server.openHandles;
    }
    m_server.record(QLatin1String("close ") + m_className);
}

} // namespace korvex::test
