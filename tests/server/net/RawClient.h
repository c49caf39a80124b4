#pragma once

#include "protocol/Answer.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QTcpSocket>

#include <optional>

// A bare protocol client for server tests: sends exactly the bytes a test wants
// (well-formed or not) and reads answers with a time limit, blocking.
class RawClient final {
public:
    // localAddress: the loopback address to connect from (127.0.0.1 unless given), so a
    // test can stand for several client machines.
    explicit RawClient(quint16 port, const QHostAddress& localAddress = {});

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void sendBytes(const QByteArray& bytes);
    // A client that stops reading: Qt takes nothing more from the socket (its own buffer
    // would otherwise read every answer behind the test's back) until resumeReading().
    void pauseReading() { m_socket.setReadBufferSize(1); }
    void resumeReading() { m_socket.setReadBufferSize(0); }
    void send(const korvex::protocol::Request& request);

    // The next answer, decoded for op; nullopt when none came in time or it was garbage.
    std::optional<korvex::protocol::Answer> answer(korvex::protocol::Op op, int timeoutMs = 5000);
    std::optional<korvex::protocol::Answer> request(const korvex::protocol::Request& request);

    // hello for the namespace; true when the server accepted it.
    bool hello(const QString& nameSpace = QStringLiteral("KORVEX"));
    // Signs the session on (the demo user by default); true when the server accepted it.
    bool signOn(const QString& company = QStringLiteral("1"), const QString& user = QStringLiteral("DEM"),
                const QString& password = QStringLiteral("demo"));
    // new object of the class; its handle, or 0.
    qint64 newObject(const QString& className = QStringLiteral("Test.Echo"));
    // call on an object; the answer's value (an invalid QVariant also for errors).
    QVariant call(qint64 handle, const QString& method, const QVariantList& args);

    // Waits until the server has closed the connection.
    bool waitForClose(int timeoutMs = 5000);

private:
    QTcpSocket m_socket;
    korvex::protocol::FrameReader m_reader{korvex::protocol::MaxAnswerBody};
};
