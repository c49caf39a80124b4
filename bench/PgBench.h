#pragma once

#include "LoadClient.h"

#include <QString>

#include <optional>

namespace korvex::test {
class PgCluster;
}

struct PgbenchResult {
    QString command;
    double tps = 0;         // pgbench's own figure, without the connection time
    LatencySummary latency; // from a sample of its transaction log
};

// pgbench -S -M prepared -c clients -j threads -T seconds over loopback TCP against a new
// database of the cluster (filled by pgbench -i, scale 1); nullopt and *error when it
// failed.
std::optional<PgbenchResult> runPgbench(korvex::test::PgCluster& cluster, int clients, int threads, int seconds,
                                        QString* error);
