/*
 * Runs one blocking loopback TCP connection for server tests. The constructor connects, and send
 * and sendBytes write and then wait up to 5 s for the bytes to leave. answer feeds what the socket
 * holds into the frame reader until a whole frame is there or the deadline passes. request pairs a
 * send with the answer decoded for the same op. hello, signOn, newObject and call wrap request and
 * turn any failure into false, 0 or an invalid QVariant. The reader keeps leftover bytes between
 * calls, so answers come back in the order their requests went out.
 */
#include "RawClient.h"

#include "protocol/Frame.h"
#include "protocol/Protocol.h"

#include <QDeadlineTimer>

using namespace korvex::protocol;

RawClient::RawClient(quint16 port, const QHostAddress& localAddress)
{
    // Binding first fixes the source address the server sees; a null address leaves the choice to
    // the system.
    if (!localAddress.isNull())
        m_socket.bind(localAddress);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // The result is not checked; a test sees a failed connect through isConnected() or a missing
    // answer.
    m_socket.waitForConnected(5000);
}

void RawClient::sendBytes(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(5000);
}

void RawClient::send(const Request& request)
{
    sendBytes(encodeFrame(*encodeRequest(request)));
}

std::optional<Answer> RawClient::answer(Op op, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray body;
    // A frame left in the reader by an earlier read is returned first, without touching the
    // socket.
    while (m_reader.next(&body) != FrameReader::Result::Frame) {
        // Bytes already held by Qt raise no further readyRead, so the wait happens only when
        // nothing is unread. The remaining time shrinks each round, so timeoutMs bounds the whole
        // loop, not each wait.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        m_reader.append(m_socket.readAll());
    }
    QString reason;
    // The reason for an undecodable body is dropped; the caller only sees nullopt.
    return decodeAnswer(body, op, &reason);
}

std::optional<Answer> RawClient::request(const Request& request)
{
    send(request);
    return answer(request.op);
}

bool RawClient::hello(const QString& nameSpace)
{
    const auto a = request(Request::hello(nameSpace, Version));
    return a && a->ok();
}

bool RawClient::signOn(const QString& company, const QString& user, const QString& password)
{
    const auto a = request(Request::signOn(company, user, password));
    return a && a->ok();
}

qint64 RawClient::newObject(const QString& className)
{
    const auto a = request(Request::newObject(className));
    return a && a->ok() ? a->handle : 0;
}

QVariant RawClient::call(qint64 handle, const QString& method, const QVariantList& args)
{
    const auto a = request(Request::call(handle, method, args));
    return a && a->ok() ? a->value : QVariant();
}

bool RawClient::waitForClose(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() != QAbstractSocket::UnconnectedState) {
        if (deadline.hasExpired())
            return false;
        // At least 1 ms, so a deadline that lapses between the check and this call still leaves
        // the socket a moment to notice the close.
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        // Whatever the server still sends is thrown away; only the change of state matters here.
        m_socket.readAll();
    }
    return true;
}
