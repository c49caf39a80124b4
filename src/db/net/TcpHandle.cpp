#include "TcpHandle.h"

#include "db/core/KorvexError.h"

namespace korvex {

TcpHandle::TcpHandle(std::shared_ptr<TcpConnection> connection, qint64 handle)
    : m_connection(std::move(connection))
    , m_handle(handle)
{
}

TcpHandle::~TcpHandle()
{
    // A handle of a connection that has ended died with its server session.
    if (m_closed || !m_connection->isOpen())
        return;
    try {
        close();
    } catch (const KorvexError&) {
        // Closing is best effort, as "sys_close" errors are everywhere.
    }
}

void TcpHandle::close()
{
    m_closed = true;
    m_connection->call(protocol::Request::close(m_handle));
}

} // namespace korvex
