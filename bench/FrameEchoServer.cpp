/*
 * Echoes frames back: the server accepts loopback connections, and each socket gets its own
 * FrameReader. Every complete frame is encoded again and written back on the thread that made the
 * server.
 */
#include "FrameEchoServer.h"

#include "protocol/Frame.h"
#include "protocol/Protocol.h"

#include <QTcpSocket>

#include <memory>

#include <unistd.h>

using namespace korvex::protocol;

// gettid here records the constructing thread, the one whose event loop serves the sockets.
FrameEchoServer::FrameEchoServer()
    : m_threadId(::gettid())
{
    connect(&m_server, &QTcpServer::newConnection, this, &FrameEchoServer::accept);
    // Port 0 lets the kernel choose, and port() reads the choice back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

void FrameEchoServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Shared so that the lambda's copy keeps the reader alive as long as the socket.
        auto reader = std::make_shared<FrameReader>(MaxRequestBody);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, reader] {
            reader->append(socket->readAll());
            QByteArray body;
            while (reader->next(&body) == FrameReader::Result::Frame)
                socket->write(encodeFrame(body));
            // Out now, not in the event loop's next turn: korvexd sends its answers so.
            socket->flush();
        });
        // deleteLater frees the socket, and with its connections goes the lambda holding the
        // reader.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
