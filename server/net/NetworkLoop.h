#pragma once

#include "RequestDispatcher.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <map>

class QTcpSocket;

namespace korvexd {

class ClientSession;

// One thread of the server's network side. The sessions given to it live on it: they
// read, write and keep their time limits in its event loop, answer there what their
// objects hold in memory, and get the answers of their requests run on workers there.
// Spreading the sessions over a few such threads lets the network side use more than
// one core; each session still lives on one thread only.
class NetworkLoop final : public QObject {
    Q_OBJECT

public:
    // Makes the session of a connection on this loop's thread (its parent is the loop).
    using MakeSession = std::function<ClientSession*(quint64 id, QTcpSocket* socket, NetworkLoop* loop)>;

    NetworkLoop(int number, MakeSession makeSession);
    ~NetworkLoop() override; // ends the thread; shutDown() first
    Q_DISABLE_COPY_MOVE(NetworkLoop)

    // From the socket's thread: the connection becomes a session on this loop. The socket
    // must have no parent; it is moved to this loop's thread.
    void adopt(quint64 id, QTcpSocket* socket);
    // From any thread: the answer to the request the session ran on a worker; dropped
    // when the session has ended meanwhile (ids are never reused).
    void deliver(quint64 id, ServedAnswer served);
    // From another thread: ends every session of this loop at once and waits for that.
    void shutDown(const QString& reason);

private:
    MakeSession m_makeSession;
    std::map<quint64, ClientSession*> m_sessions;
    QThread m_thread;
};

} // namespace korvexd
