#pragma once

#include "LoadClient.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A throw-away PostgreSQL cluster for the load bench's baseline: initdb into a temporary
// folder, started with pg_ctl on a free loopback port (trust authentication, no fsync:
// the baseline only reads), stopped and removed again by the destructor. The binaries
// are Debian's (/usr/lib/postgresql/<newest>/bin). PostgreSQL refuses to run as root, so
// as root every PostgreSQL program runs as the user postgres (runuser).
class ThrowawayPostgres final {
public:
    ThrowawayPostgres();
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    bool isRunning() const { return m_running; }
    QString errorText() const { return m_error; }
    quint16 port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

    // Runs a program of the cluster's bin folder (as postgres when root) in the cluster's
    // folder; its exit code, -1 when it did not run; *output gets stdout and stderr.
    int run(const QString& program, const QStringList& arguments, QString* output, int timeoutMs = 600000) const;

private:
    QTemporaryDir m_dir;
    QString m_binDir;
    quint16 m_port = 0;
    bool m_running = false;
    QString m_error;
};

struct PgbenchResult {
    QString command;
    double tps = 0; // pgbench's own figure, without the connection time
    LatencySummary latency; // from a sample of the transaction log
};

// pgbench -S -M prepared -c clients -j threads -T seconds against the cluster over TCP
// (pgbench -i scale 1 first); nullopt and *error when it failed.
std::optional<PgbenchResult> runPgbench(const ThrowawayPostgres& cluster, int clients, int threads, int seconds,
                                        QString* error);
