#pragma once

#include "protocol/Protocol.h"

// What one korvexd protects itself with; the command line can change each of them.
namespace korvexd {

struct ServerLimits {
    quint32 maxHandshakeBody = korvex::protocol::MaxHandshakeBody;
    quint32 maxRequestBody = korvex::protocol::MaxRequestBody;
    int handshakeTimeoutMs = 10 * 1000;  // the hello must arrive within this time
    int frameTimeoutMs = 15 * 1000;      // a request frame, once begun, must be complete within this time
    int idleTimeoutMs = 30 * 60 * 1000;  // a session without requests ends; 0 = never
    int maxHandles = 1000;               // open objects and result sets per session
    int maxSessions = 1000;              // signed-on sessions; further hellos are refused
    // Connections that have not said hello yet have their own, smaller allowance, so
    // idle connections cannot take the slots of signed-on users. The per-address cap
    // leaves room for one machine opening several connections at once (tests, a
    // terminal server with many users), yet keeps one address from taking them all.
    int maxPreHello = 64;
    int maxPreHelloPerAddress = 16;
    // One budget for what sessions hold on the server's behalf: answers the clients have
    // not taken yet and the rows of open result sets. See MemoryBudget.h.
    qint64 memoryBudget = qint64(1024) * 1024 * 1024;
    qint64 maxPendingOutput = 16 * 1024 * 1024; // what one session may hold at most
    qint64 readChunk = 64 * 1024;        // bytes taken from a socket at a time
    int closeGraceMs = 2000;             // time a closing session gets to flush its last answer
    int acceptPauseMs = 500;             // accepting pauses this long after it failed (e.g. no descriptors left)
    // Threads that read and write the connections, over which the sessions are spread
    // (each session stays on one), and that answer the quick requests (see
    // docs/server-threads.md). Reading, writing and quick answers then use more than one core.
    int networkThreads = 2;
    // Threads that run the slow requests (searches, writes, commands), so that one
    // session's slow request does not hold up the others.
    int workerThreads = 4;
    // Password checks (sign-on, password look-up) that run at once, in a lane of their own
    // beside the workers. Each takes about 0.1 s of a core and 64 MiB at the default cost.
    int passwordChecks = 2;
    // Checks that may wait for one of them (every till signing on at opening time); a
    // check beyond them is refused at once. At the default cost the last waits about 1.6 s.
    int waitingPasswordChecks = 32;
    // Each of the threads above holds its own connection to the database, and the main
    // thread one more: with the defaults, 9 (docs/deployment.md).

    // At a stop, requests still running get this long to finish before the sessions end.
    int stopTimeoutMs = 10 * 1000;

    bool operator==(const ServerLimits&) const = default;
};

} // namespace korvexd
