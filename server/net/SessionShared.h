#pragma once

#include "ServerLimits.h"
#include "ServerLog.h"

#include <QSslConfiguration>

#include <optional>

namespace korvexd {

class Admission;
class BurstLog;
class MemoryBudget;
class Service;
class WorkerPool;

// What the network threads and their sessions share, owned by the KorvexServer, which
// outlives them all. Each part is thread-safe, or read only after the server's start.
struct SessionShared {
    Service& service;
    const ServerLimits& limits;
    const LogSink& log;
    BurstLog& connectionLog; // for what connections log before their hello
    Admission& admission;
    MemoryBudget& budget;
    WorkerPool& workers;
    WorkerPool& passwordChecks;
    const std::optional<QSslConfiguration>& tls; // set: every connection is TLS
};

} // namespace korvexd
