#pragma once

#include <QTcpServer>

// The baseline of the round-trip benchmark: a TCP server that sends every frame back as
// it came, with the same framing and socket handling as korvexd but no decoding and no
// service behind it.
class FrameEchoServer final : public QObject {
    Q_OBJECT

public:
    FrameEchoServer();
    quint16 port() const { return m_server.serverPort(); }
    // The kernel's id of the thread serving the connections (the one that made the
    // server), so a bench can read its CPU time from /proc.
    qint64 threadId() const { return m_threadId; }

private:
    void accept();

    QTcpServer m_server;
    qint64 m_threadId = 0;
};
