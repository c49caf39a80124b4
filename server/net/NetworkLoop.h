#pragma once

#include "RequestDispatcher.h"
#include "SessionShared.h"

#include <QObject>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvexd {

class ClientSession;

// An answer on its way back from the thread that ran a request to the request's
// session, with the session's dispatcher.
struct Delivery {
    quint64 sessionId = 0;
    ServedAnswer served;
    std::unique_ptr<RequestDispatcher> dispatcher;
};

// One thread of the server's network side, which owns the sessions given to it: it makes
// each from its accepted connection (doing the TLS handshake too), runs them in its event
// loop (reading, writing, the time limits, the quick requests) and destroys them when
// they end. Only this thread touches them. The thread holds its own store connection for
// the quick requests from its start to its end. Spreading the sessions over a few loops
// lets the network side use more than one core.
class NetworkLoop final : public QObject {
    Q_OBJECT

public:
    NetworkLoop(int number, const SessionShared& shared); // starts the thread
    ~NetworkLoop() override;                              // shutDown() first
    Q_DISABLE_COPY_MOVE(NetworkLoop)

    // From the accepting thread: the accepted connection becomes session id on this loop.
    // Its descriptor is this loop's from now on.
    void adopt(quint64 id, qintptr descriptor);
    // From the accepting thread: session id made room in the allowance before the hello;
    // it ends, unless it is past its hello by then.
    void pushOut(quint64 id);
    // From a thread that ran a request: its answer, written by its session, which gets
    // its dispatcher back. When the session has ended meanwhile (ids are never reused),
    // or the loop has shut down, the dispatcher goes instead (there, or here).
    void deliver(Delivery delivery);
    // From the accepting thread: ends every session at once, then the thread; waits for
    // both. Later deliveries are dropped.
    void shutDown(const QString& reason);

    int number() const { return m_number; }

private:
    class Thread;

    void startSession(quint64 id, qintptr descriptor);
    void takeDeliveries();
    void sessionFinished(quint64 id);

    const int m_number;
    const SessionShared& m_shared;
    std::map<quint64, std::unique_ptr<ClientSession>> m_sessions; // this loop's thread only
    std::mutex m_inboxMutex;                                     // guards the two below
    std::vector<Delivery> m_inbox;
    bool m_closed = false;
    std::unique_ptr<Thread> m_thread;
};

} // namespace korvexd
