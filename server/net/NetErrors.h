#pragma once

// Error numbers of the network layer beyond those in service/Service.h
// (kept apart from the service's range; docs/protocol.md lists all of them).
namespace korvexd {

enum NetErrorNumber : int {
    MemoryExhausted = 5097, // the session's share of the server's memory budget is used up; the session goes on
    TooManySessions = 5098, // the server already serves its maximum of sessions
    InternalError = 5099,   // the service failed in an unexpected way; the session goes on
};

} // namespace korvexd
