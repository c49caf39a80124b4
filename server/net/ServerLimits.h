#pragma once

#include "db/protocol/Protocol.h"

// What one korvexd protects itself with; the command line can change each of them.
namespace korvexd {

struct ServerLimits {
    quint32 maxHandshakeBody = korvex::protocol::MaxHandshakeBody;
    quint32 maxRequestBody = korvex::protocol::MaxRequestBody;
    int handshakeTimeoutMs = 10 * 1000;  // the hello must arrive within this time
    int idleTimeoutMs = 30 * 60 * 1000;  // a session without requests ends; 0 = never
    int maxHandles = 1000;               // open objects and result sets per session
    int maxSessions = 1000;              // further connections are refused
    qint64 maxPendingOutput = 16 * 1024 * 1024; // answers not yet taken by the client
    qint64 readChunk = 64 * 1024;        // bytes taken from a socket at a time
    int closeGraceMs = 2000;             // time a closing session gets to flush its last answer
};

} // namespace korvexd
