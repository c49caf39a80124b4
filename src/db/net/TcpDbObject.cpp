/*
 * Maps each DbObject operation onto one request on the object's handle, returns the answer's value
 * where there is one, and lets any KorvexError from the connection pass through.
 */
#include "TcpDbObject.h"

using korvex::protocol::Request;

namespace korvex {

TcpDbObject::TcpDbObject(std::shared_ptr<TcpConnection> connection, qint64 handle)
    : m_handle(std::move(connection), handle)
{
}

QVariant TcpDbObject::property(const QString& name)
{
    return m_handle.call(Request::get(m_handle.id(), name)).value;
}

void TcpDbObject::setProperty(const QString& name, const QVariant& value)
{
    m_handle.call(Request::set(m_handle.id(), name, value));
}

QVariant TcpDbObject::call(const QString& method, const QVariantList& args)
{
    return m_handle.call(Request::call(m_handle.id(), method, args)).value;
}

void TcpDbObject::save()
{
    m_handle.call(Request::save(m_handle.id()));
}

void TcpDbObject::close()
{
    // Sends the close request now, so the handle's destructor sends nothing more.
    m_handle.close();
}

} // namespace korvex
