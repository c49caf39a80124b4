// Load: N sessions, one thread each, read filter entries from the real korvexd for T
// seconds (Filter.Auswahl ArtPosLesen over the demo's article filter 1, the call the main
// window's grid makes for each row, cursor by cursor). Prints calls/s and p50/p99 latency
// beside two baselines measured in the same run, as ratios:
//   - the raw framed TCP echo (FrameEchoServer, one thread) at the same concurrency, fed
//     the same request frame, which it sends back undecoded;
//   - pgbench -S -M prepared -c N -j 2 for the same T seconds against a throw-away
//     PostgreSQL cluster (PgCluster from tests/support; pgbench -i, scale 1) over
//     loopback TCP.
//
//   bench_load [--sessions N] [--seconds T] [--no-postgresql]      (defaults 8, 10)
//
// korvexd is the one built with this tree (or the one KORVEXD names), started with the
// demo data on a temporary SQLite database, then on a database of the PostgreSQL cluster
// that pgbench uses. Client and server run where the scheduler
// puts them: the line "CPUs" says which CPUs this process (and so every server it starts)
// may use; run the bench under `taskset -c LIST` to place all of them together.
#include "FrameEchoServer.h"
#include "KorvexdProcess.h"
#include "LoadClient.h"
#include "PgBench.h"
#include "PgCluster.h"
#include "ServerWorker.h"

#include "protocol/Frame.h"
#include "protocol/Request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

struct LoadResult {
    bool ok = false;
    QString error;
    double callsPerSecond = 0;
    LatencySummary latency;
    double serverCpuPerCall = 0; // microseconds of the server's CPU (see runLoadOn)
};

// One session's work: set up (connect, sign on) returns a call, or nullptr with *error.
using Call = std::function<bool(QString* error)>;
using Setup = std::function<Call(QString* error)>;

// Runs `sessions` threads; each sets up its session, warms up with 200 calls, and once
// all are ready calls in a loop for `seconds`. Only calls that started within the
// window count.
LoadResult runLoad(int sessions, int seconds, const Setup& setup)
{
    std::latch ready(sessions + 1);
    std::atomic<Clock::time_point::rep> endTicks{0};
    std::latch go(1);
    std::vector<std::vector<float>> latencies(static_cast<size_t>(sessions));
    std::vector<QString> errors(static_cast<size_t>(sessions));
    std::vector<std::thread> threads;
    for (int i = 0; i < sessions; ++i) {
        threads.emplace_back([&, i] {
            QString& error = errors[size_t(i)];
            Call call = setup(&error);
            for (int w = 0; call && w < 200; ++w) {
                if (!call(&error))
                    call = nullptr;
            }
            ready.count_down();
            go.wait();
            if (!call)
                return;
            std::vector<float>& mine = latencies[size_t(i)];
            mine.reserve(size_t(seconds) * 20000);
            const Clock::time_point end{Clock::duration(endTicks.load())};
            for (Clock::time_point start = Clock::now(); start < end;) {
                if (!call(&error))
                    return;
                const Clock::time_point done = Clock::now();
                mine.push_back(float(std::chrono::duration<double, std::micro>(done - start).count()));
                start = done;
            }
        });
    }
    ready.arrive_and_wait();
    const Clock::time_point start = Clock::now();
    endTicks = (start + std::chrono::seconds(seconds)).time_since_epoch().count();
    go.count_down();
    for (std::thread& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    LoadResult result;
    for (const QString& e : errors) {
        if (!e.isEmpty()) {
            result.error = e;
            return result;
        }
    }
    std::vector<float> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    result.latency = summarize(std::move(all));
    result.callsPerSecond = double(result.latency.calls) / elapsed;
    result.ok = true;
    return result;
}

QString allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return u"unknown"_s;
    QStringList cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus << QString::number(cpu);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return u"%1 of %2 online (%3)"_s.arg(cpus.join(u',')).arg(online).arg(
        cpus.size() == online ? u"unpinned"_s : u"pinned with taskset"_s);
}

// CPU seconds (user + system) a process or thread has used so far, from its /proc stat
// file (/proc/PID/stat, /proc/self/task/TID/stat).
double cpuSeconds(const QString& statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// runLoad() against the server whose /proc stat file is statPath, with that server's CPU
// per call. Set-up and warm-up calls count in the CPU but not in the calls; they are a few
// hundred of many thousands.
LoadResult runLoadOn(const QString& statPath, int sessions, int seconds, const Setup& setup)
{
    const double before = cpuSeconds(statPath);
    LoadResult result = runLoad(sessions, seconds, setup);
    result.serverCpuPerCall = (cpuSeconds(statPath) - before) * 1e6 / double(qMax<qint64>(1, result.latency.calls));
    return result;
}

void printHeader()
{
    std::printf("%-44s %10s %9s %9s   %-s\n", "", "calls/s", "p50 us", "p99 us", "ratios to the echo (calls/s, p50, p99)");
}

void printRow(const char* what, double callsPerSecond, const LatencySummary& latency, const LoadResult& echo)
{
    std::printf("%-44s %10.0f %9.1f %9.1f   x%.2f  x%.2f  x%.2f\n", what, callsPerSecond, latency.p50, latency.p99,
                callsPerSecond / echo.callsPerSecond, latency.p50 / echo.latency.p50, latency.p99 / echo.latency.p99);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"korvexd under N sessions of filter-entry reads, beside a framed TCP echo and pgbench -S"_s);
    parser.addHelpOption();
    const QCommandLineOption sessionsOption(u"sessions"_s, u"Sessions, one thread each (default 8)."_s, u"n"_s, u"8"_s);
    const QCommandLineOption secondsOption(u"seconds"_s, u"Seconds each load runs (default 10)."_s, u"t"_s, u"10"_s);
    const QCommandLineOption noPostgresOption(u"no-postgresql"_s,
        u"Leave out korvexd on PostgreSQL and the pgbench baseline."_s);
    parser.addOptions({sessionsOption, secondsOption, noPostgresOption});
    parser.process(app);
    const int sessions = parser.value(sessionsOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    if (sessions < 1 || sessions > 500 || seconds < 1) {
        std::fprintf(stderr, "bench_load: --sessions 1..500 and --seconds >= 1\n");
        return 2;
    }
    std::printf("bench_load: %d sessions (one thread each), %d s per load; CPUs %s\n", sessions, seconds,
                qPrintable(allowedCpus()));

    // The request every echo session sends: a filter-entry read as the grid sends it.
    const QByteArray echoFrame =
        encodeFrame(*encodeRequest(Request::call(2, u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u"1017"_s})));
    Worker<FrameEchoServer> echoServer([] { return new FrameEchoServer; });
    const quint16 echoPort = echoServer->port();
    const QString echoStat = u"/proc/self/task/%1/stat"_s.arg(echoServer->threadId());
    const Setup echoSession = [&](QString* error) -> Call {
        auto client = std::make_shared<LoadClient>(echoPort);
        if (!client->isConnected()) {
            *error = u"no connection to the echo server"_s;
            return nullptr;
        }
        return [client, &echoFrame](QString* e) {
            if (client->exchange(echoFrame))
                return true;
            *e = u"echo failed"_s;
            return false;
        };
    };

    korvex::test::KorvexdProcess::Options options;
    options.tls = false; // the load clients speak plain TCP
    korvex::test::KorvexdProcess korvexdServer(options);
    if (!korvexdServer.isRunning()) {
        std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(korvexdServer.errorText()));
        return 1;
    }
    const QString korvexdStat = u"/proc/%1/stat"_s.arg(korvexdServer.processId());
    const auto sessionOn = [](quint16 port) -> Setup {
        return [port](QString* error) -> Call {
            auto client = std::make_shared<LoadClient>(port);
            if (!client->signOnDemo(error))
                return nullptr;
            const qint64 filter = client->newFilter();
            if (filter == 0) {
                *error = u"no Filter.Auswahl object"_s;
                return nullptr;
            }
            auto reader = std::make_shared<EntryReader>(*client, filter);
            return [client, reader](QString* e) { return reader->read(e); };
        };
    };
    const Setup korvexdSession = sessionOn(korvexdServer.port());

    // Idle: one call at a time, echo and korvexd in turns, so that whatever else the
    // machine does meets both alike.
    LatencySummary idleEcho;
    LatencySummary idleKorvexd;
    {
        QString error;
        const Call echoCall = echoSession(&error);
        const Call korvexdCall = echoCall ? korvexdSession(&error) : nullptr;
        std::vector<float> echoMicros;
        std::vector<float> korvexdMicros;
        const auto timed = [&](const Call& call, std::vector<float>* micros) {
            const Clock::time_point start = Clock::now();
            if (!call(&error))
                return false;
            micros->push_back(float(std::chrono::duration<double, std::micro>(Clock::now() - start).count()));
            return true;
        };
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        for (int i = 0; korvexdCall && (i < 400 || Clock::now() < end); ++i) {
            if (!timed(echoCall, &echoMicros) || !timed(korvexdCall, &korvexdMicros))
                break;
            if (i == 200) { // warmed up
                echoMicros.clear();
                korvexdMicros.clear();
            }
        }
        if (!error.isEmpty()) {
            std::fprintf(stderr, "idle calls failed: %s\n", qPrintable(error));
            return 1;
        }
        idleEcho = summarize(std::move(echoMicros));
        idleKorvexd = summarize(std::move(korvexdMicros));
    }

    const LoadResult echo = runLoadOn(echoStat, sessions, seconds, echoSession);
    if (!echo.ok) {
        std::fprintf(stderr, "echo load failed: %s\n", qPrintable(echo.error));
        return 1;
    }
    const LoadResult korvexd = runLoadOn(korvexdStat, sessions, seconds, korvexdSession);
    if (!korvexd.ok) {
        std::fprintf(stderr, "korvexd load failed: %s\n", qPrintable(korvexd.error));
        return 1;
    }

    // The same load against a korvexd on PostgreSQL (demo data in a database of the
    // cluster), and pgbench -S against another database of that cluster.
    std::optional<PgbenchResult> pgbench;
    std::optional<LoadResult> onPostgres;
    QString pgError = u"left out (--no-postgresql)"_s;
    if (!parser.isSet(noPostgresOption)) {
        korvex::test::PgCluster cluster;
        if (cluster.isRunning()) {
            korvex::test::KorvexdProcess::Options pgOptions = options;
            pgOptions.databasePath = cluster.createDatabase(u"korvex"_s);
            korvex::test::KorvexdProcess pgServer(pgOptions);
            if (pgServer.isRunning()) {
                const QString pgStat = u"/proc/%1/stat"_s.arg(pgServer.processId());
                onPostgres = runLoadOn(pgStat, sessions, seconds, sessionOn(pgServer.port()));
                if (!onPostgres->ok)
                    std::fprintf(stderr, "korvexd on PostgreSQL: %s\n", qPrintable(onPostgres->error));
            } else {
                std::fprintf(stderr, "korvexd on PostgreSQL did not start: %s\n", qPrintable(pgServer.errorText()));
            }
            pgbench = runPgbench(cluster, sessions, 2, seconds, &pgError);
        } else {
            pgError = cluster.errorText();
        }
    }

    std::printf("idle, one call at a time, echo and korvexd in turns (%lld calls each):\n", idleEcho.calls);
    std::printf("  raw framed TCP echo  p50 %7.1f us  p99 %8.1f us\n", idleEcho.p50, idleEcho.p99);
    std::printf("  korvexd ArtPosLesen  p50 %7.1f us  p99 %8.1f us   = x%.2f p50, x%.2f p99 of the echo\n",
                idleKorvexd.p50, idleKorvexd.p99, idleKorvexd.p50 / idleEcho.p50, idleKorvexd.p99 / idleEcho.p99);
    std::printf("%d sessions at once:\n", sessions);
    printHeader();
    printRow("raw framed TCP echo (baseline)", echo.callsPerSecond, echo.latency, echo);
    printRow("korvexd ArtPosLesen (SQLite)", korvexd.callsPerSecond, korvexd.latency, echo);
    if (onPostgres && onPostgres->ok)
        printRow("korvexd ArtPosLesen (PostgreSQL)", onPostgres->callsPerSecond, onPostgres->latency, echo);
    if (pgbench) {
        printRow(qPrintable(pgbench->command), pgbench->tps, pgbench->latency, echo);
        const auto against = [&](const char* store, const LoadResult& load) {
            std::printf("korvexd (%s) against pgbench: x%.2f calls/s, x%.2f p50, x%.2f p99\n", store,
                        load.callsPerSecond / pgbench->tps, load.latency.p50 / pgbench->latency.p50,
                        load.latency.p99 / pgbench->latency.p99);
        };
        against("SQLite", korvexd);
        if (onPostgres && onPostgres->ok)
            against("PostgreSQL", *onPostgres);
    } else {
        std::printf("pgbench: %s\n", qPrintable(pgError));
    }
    std::printf("server CPU per call (user + system, from /proc): echo %.1f us, korvexd %.1f us = x%.2f\n",
                echo.serverCpuPerCall, korvexd.serverCpuPerCall, korvexd.serverCpuPerCall / echo.serverCpuPerCall);
    if (onPostgres && onPostgres->ok)
        std::printf("  korvexd on PostgreSQL %.1f us = x%.2f (its database's own CPU not counted)\n",
                    onPostgres->serverCpuPerCall, onPostgres->serverCpuPerCall / echo.serverCpuPerCall);
    return 0;
}
