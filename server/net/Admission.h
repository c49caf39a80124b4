#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace korvexd {

class NetworkLoop;

// Who may be connected: the connections that have not said hello yet, against an
// allowance of their own (in all, and per client address), and the sessions past their
// hello, against the session limit.
//
// A connection counts against the allowance from the moment it is accepted, a TLS
// handshake in progress included, until its hello succeeds or it ends. When a new
// connection finds the allowance full, the oldest waiting connection of the address that
// holds the most waiting ones makes room (the oldest of its own address when that
// address is at its own limit): the newest is never refused. So a flood of silent
// connections only ever pushes out its own, and a client that says hello soon after
// connecting is served however many silent connections wait beside it.
//
// Shared by the accepting thread and the network threads: each member takes the lock.
class Admission final {
public:
    Admission(int maxSessions, int maxWaiting, int maxWaitingPerAddress);
    Q_DISABLE_COPY_MOVE(Admission)

    // A connection waiting for its hello, and the loop that serves it.
    struct Waiting {
        quint64 id = 0;
        QString address;
        NetworkLoop* loop = nullptr;
    };

    // On the accepting thread: connection id from address, served by loop, waits for its
    // hello from now on. Returns the connection that made room for it, if one had to: it
    // counts no more, and its loop must end it.
    std::optional<Waiting> admit(quint64 id, const QString& address, NetworkLoop* loop);

    enum class Greeting {
        Admitted,     // left the allowance and holds a session slot now
        SessionsFull, // every slot is taken; still waiting (until it ends)
        PushedOut,    // it made room for a newer connection meanwhile; it must end
    };
    // On the session's thread, at its hello.
    Greeting greet(quint64 id);
    // A session past its hello gives its slot back (it is closing).
    void releaseSlot();
    // The connection has ended, at whatever stage: it counts no more.
    void ended(quint64 id);

    int connections() const;
    int sessions() const; // past their hello, holding a slot
    int waiting() const;
    int maxSessions() const { return m_maxSessions; }

private:
    void forget(std::map<quint64, Waiting>::iterator it); // under m_mutex
    std::optional<Waiting> makeRoom(const QString& address); // under m_mutex

    const int m_maxSessions;
    const int m_maxWaiting;
    const int m_maxWaitingPerAddress;
    mutable std::mutex m_mutex; // guards everything below
    std::map<quint64, Waiting> m_waiting; // by id: the oldest first
    std::map<QString, std::set<quint64>> m_waitingByAddress;
    int m_connections = 0;
    int m_sessions = 0;
};

} // namespace korvexd
