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
    // Threads that run the sessions' requests. Store calls wait on the disk (or on a
    // database server), and a sign-on's password check takes about 0.1 s of one core:
    // twice the two cores of a small server keeps them busy while two long calls run.
    int workerThreads = 4;
    // Threads of the network side, over which the sessions are spread (each session stays
    // on one); 0: one per CPU core, at most 4. Reading, writing and answering from memory
    // then use more than one core.
    int networkThreads = 0;

    bool operator==(const ServerLimits&) const = default;
};

} // namespace korvexd
