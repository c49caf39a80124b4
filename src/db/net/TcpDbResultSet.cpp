#include "TcpDbResultSet.h"

using korvex::protocol::Request;

namespace korvex {

TcpDbResultSet::TcpDbResultSet(std::shared_ptr<TcpConnection> connection, qint64 handle)
    : m_handle(std::move(connection), handle)
{
}

void TcpDbResultSet::execute(const QVariantList& params)
{
    m_handle.call(Request::execute(m_handle.id(), params));
}

bool TcpDbResultSet::next()
{
    return m_handle.call(Request::next(m_handle.id())).value.toBool();
}

QVariant TcpDbResultSet::column(int oneBased)
{
    return m_handle.call(Request::column(m_handle.id(), oneBased)).value;
}

void TcpDbResultSet::close()
{
    m_handle.close();
}

} // namespace korvex
