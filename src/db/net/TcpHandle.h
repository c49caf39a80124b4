#pragma once

#include "TcpConnection.h"

#include <memory>

namespace korvex {

// A server-side object or result set as its client-side owner holds it: the connection
// it was opened on and its handle there. Closing it is "sys_close"; one dropped without
// being closed is closed on the way out, so the server session does not fill up with
// forgotten handles.
class TcpHandle final {
public:
    TcpHandle(std::shared_ptr<TcpConnection> connection, qint64 handle);
    ~TcpHandle();
    Q_DISABLE_COPY_MOVE(TcpHandle)

    qint64 id() const { return m_handle; }
    protocol::Answer call(const protocol::Request& request) { return m_connection->call(request); }
    void close();

private:
    std::shared_ptr<TcpConnection> m_connection;
    qint64 m_handle;
    bool m_closed = false;
};

} // namespace korvex
