// Round trips over loopback, one call at a time, beside baselines measured in the same run:
// a raw framed TCP echo (the same request bytes, sent back undecoded) and a Redis GET
// (redis-benchmark -c 1 against a redis-server started for the run, when Debian's
// redis-server and redis-tools are installed; "skipped" otherwise). Client and servers run
// on the CPUs this process may use: run it under `taskset -c N` to put all of them on one
// core, as the figures are meant.
//
//   bench_roundtrip [--iterations N] [--rounds R]      (defaults 20000, 5)
//
// Two clients, each beside the echo through the same client:
//  - the reference client (TcpDbFactory on Qt's socket): a method call on korvexd's network
//    layer over the tests' stand-in service in this process, and on the real korvexd (the
//    one built with this tree, or the one KORVEXD names; demo data on SQLite) GetBezeich
//    (the description of a typed number), ArtPosLesen (the grid's filter-entry read) and a
//    sign-on (Argon2id at the interactive cost);
//  - a bare blocking client (LoadClient; redis-benchmark is one too): GetBezeich and
//    ArtPosLesen on the real korvexd, beside the echo and the Redis GET.
// The rounds take turns, so that whatever else the machine does meets every figure alike;
// each figure is the median of its rounds, each ratio the median of the rounds' ratios.
#include "CpuPlacement.h"
#include "FakeService.h"
#include "FrameEchoServer.h"
#include "KorvexdProcess.h"
#include "LoadClient.h"
#include "ServerThread.h"
#include "ServerWorker.h"

#include "db/net/TcpDbFactory.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;

namespace {

double microsecondsPerCall(int iterations, const std::function<void()>& roundTrip)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        roundTrip();
    return double(timer.nsecsElapsed()) / 1000.0 / iterations;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A redis-server of this run on a free loopback port, without persistence.
class RedisServer final {
public:
    RedisServer()
    {
        if (QStandardPaths::findExecutable(u"redis-server"_s).isEmpty()
            || QStandardPaths::findExecutable(u"redis-benchmark"_s).isEmpty()) {
            m_error = u"skipped (redis-server and redis-benchmark are not installed: apt-get install redis-server redis-tools)"_s;
            return;
        }
        QTcpServer probe; // a free port, given back at once
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.start(u"redis-server"_s, {u"--port"_s, QString::number(m_port), u"--bind"_s, u"127.0.0.1"_s,
                                            u"--save"_s, u""_s, u"--appendonly"_s, u"no"_s});
        for (int i = 0; i < 100 && m_process.state() != QProcess::NotRunning; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        m_error = u"redis-server did not start: "_s + QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    ~RedisServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    Q_DISABLE_COPY_MOVE(RedisServer)

    QString error() const { return m_error; }

    // Microseconds per GET of redis-benchmark with one client; nullopt when it failed.
    std::optional<double> getMicros(int requests) const
    {
        QProcess benchmark;
        benchmark.start(u"redis-benchmark"_s, {u"-p"_s, QString::number(m_port), u"-c"_s, u"1"_s, u"-n"_s,
                                               QString::number(requests), u"-t"_s, u"get"_s, u"--csv"_s});
        if (!benchmark.waitForFinished(120000))
            return std::nullopt;
        // "test","rps",...  then  "GET","32786.89",...
        const QList<QByteArray> lines = benchmark.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() < 2)
            return std::nullopt;
        const QList<QByteArray> fields = lines.last().split(',');
        bool ok = false;
        const double rps = fields.value(1).replace('"', "").toDouble(&ok);
        return ok && rps > 0 ? std::optional(1e6 / rps) : std::nullopt;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// The figures of the rounds, by name; and the ratios of each round.
struct Rounds {
    std::map<QString, std::vector<double>> micros;
    std::map<QString, std::vector<double>> ratios;

    void add(const QString& name, double value) { micros[name].push_back(value); }
    // The ratio of the round's last figures of name and of baseline.
    void ratio(const QString& name, const QString& baseline)
    {
        ratios[name + u" / "_s + baseline].push_back(micros.at(name).back() / micros.at(baseline).back());
    }
};

// One printed row: the figure (median of its rounds) and its ratios against the figures
// named by `against` (median of the rounds' ratios), each with its printed name.
void printRow(const Rounds& rounds, const char* label, const QString& name,
              const std::vector<std::pair<QString, const char*>>& against = {})
{
    const double micros = median(rounds.micros.at(name));
    std::printf("  %-44s %8.1f us %9.0f calls/s", label, micros, 1e6 / micros);
    for (const auto& [baseline, baselineLabel] : against) {
        const auto it = rounds.ratios.find(name + u" / "_s + baseline);
        if (it != rounds.ratios.end())
            std::printf("   x%.2f %s", median(it->second), baselineLabel);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Round trips of one call at a time beside a framed TCP echo and a Redis GET"_s);
    parser.addHelpOption();
    const QCommandLineOption iterationsOption(u"iterations"_s, u"Calls per figure and round (default 20000)."_s, u"n"_s,
                                              u"20000"_s);
    const QCommandLineOption roundsOption(u"rounds"_s, u"Rounds (default 5)."_s, u"r"_s, u"5"_s);
    parser.addOptions({iterationsOption, roundsOption});
    parser.process(app);
    const int iterations = parser.value(iterationsOption).toInt();
    const int roundCount = parser.value(roundsOption).toInt();
    if (iterations < 100 || roundCount < 1) {
        std::fprintf(stderr, "bench_roundtrip: --iterations from 100, --rounds from 1\n");
        return 2;
    }
    std::printf("bench_roundtrip: %d calls per figure and round, %d rounds; CPUs %s\n", iterations, roundCount,
                qPrintable(allowedCpus()));

    korvex::test::FakeService service;
    Worker<FrameEchoServer> echo([] { return new FrameEchoServer; });
    korvex::test::ServerThread networkLayer(service);
    korvex::test::KorvexdProcess::Options options;
    options.passwordCost = u"interactive"_s;
    options.tls = false;
    korvex::test::KorvexdProcess korvexd(options);
    if (!korvexd.isRunning()) {
        std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(korvexd.errorText()));
        return 1;
    }
    const RedisServer redis;

    // The reference client.
    const QByteArray echoFrame = encodeFrame(*encodeRequest(Request::call(1, u"Echo"_s, {u"100001"_s})));
    QTcpSocket qtEcho;
    qtEcho.connectToHost(QHostAddress::LocalHost, echo->port());
    qtEcho.waitForConnected(5000);
    qtEcho.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FrameReader qtEchoReader(MaxAnswerBody);
    const auto qtEchoCall = [&] {
        qtEcho.write(echoFrame);
        QByteArray body;
        while (qtEchoReader.next(&body) != FrameReader::Result::Frame) {
            qtEcho.waitForReadyRead(5000);
            qtEchoReader.append(qtEcho.readAll());
        }
    };
    korvex::TcpDbFactory layerClient;
    layerClient.connect(networkLayer.connectionString());
    auto layerObject = layerClient.newObject(u"Test.Echo"_s);
    korvex::TcpDbFactory client;
    if (!client.connect(korvexd.connectionString())) {
        std::fprintf(stderr, "no connection to korvexd\n");
        return 1;
    }
    QElapsedTimer signOnTimer; // Argon2id at the interactive cost: a few sign-ons are enough
    signOnTimer.start();
    constexpr int kSignOns = 10;
    for (int i = 0; i < kSignOns; ++i)
        client.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
    const double signOnMicros = double(signOnTimer.nsecsElapsed()) / 1000.0 / kSignOns;
    auto filter = client.newObject(u"Filter.Auswahl"_s);
    QString qtCursor;

    // The bare client.
    LoadClient bareEcho(echo->port());
    LoadClient bare(korvexd.port());
    QString error;
    if (!bare.signOnDemo(&error)) {
        std::fprintf(stderr, "bare client: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 bareFilter = bare.newFilter();
    EntryReader bareEntries(bare, bareFilter);
    const Request describe = Request::call(bareFilter, u"GetBezeich"_s, {u"1"_s, u"A"_s, u"100001"_s});

    const std::map<QString, std::function<void()>> calls = {
        {u"Qt echo"_s, qtEchoCall},
        {u"Qt network layer"_s, [&] { layerObject->call(u"Echo"_s, {u"100001"_s}); }},
        {u"Qt GetBezeich"_s,
         [&] { filter->call(u"GetBezeich"_s, {u"1"_s, u"A"_s, u"100001"_s}); }},
        {u"Qt ArtPosLesen"_s,
         [&] {
             const QString answer = filter->call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, qtCursor}).toString();
             qtCursor = answer.left(answer.indexOf(u'|')); // "" after the last entry starts again
         }},
        {u"bare echo"_s, [&] { bareEcho.exchange(echoFrame); }},
        {u"bare GetBezeich"_s, [&] { bare.request(describe); }},
        {u"bare ArtPosLesen"_s, [&] { bareEntries.read(&error); }},
    };
    for (const auto& [name, call] : calls) // warm-up
        microsecondsPerCall(iterations / 10, call);

    Rounds rounds;
    for (int round = 0; round < roundCount; ++round) {
        for (const auto& [name, call] : calls)
            rounds.add(name, microsecondsPerCall(iterations, call));
        if (redis.error().isEmpty()) {
            if (const auto get = redis.getMicros(iterations))
                rounds.add(u"Redis GET"_s, *get);
        }
        const bool withRedis = rounds.micros.count(u"Redis GET"_s) > 0;
        for (const QString& name : {u"Qt network layer"_s, u"Qt GetBezeich"_s, u"Qt ArtPosLesen"_s})
            rounds.ratio(name, u"Qt echo"_s);
        for (const QString& name : {u"bare GetBezeich"_s, u"bare ArtPosLesen"_s}) {
            rounds.ratio(name, u"bare echo"_s);
            if (withRedis)
                rounds.ratio(name, u"Redis GET"_s);
        }
        if (withRedis)
            rounds.ratio(u"Redis GET"_s, u"bare echo"_s);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "a call failed: %s\n", qPrintable(error));
        return 1;
    }

    const std::pair<QString, const char*> qtEchoBaseline{u"Qt echo"_s, "the echo"};
    const std::pair<QString, const char*> bareEchoBaseline{u"bare echo"_s, "the echo"};
    const std::pair<QString, const char*> redisBaseline{u"Redis GET"_s, "Redis GET"};
    std::printf("reference client (TcpDbFactory):\n");
    printRow(rounds, "raw framed TCP echo (baseline)", u"Qt echo"_s);
    printRow(rounds, "method call, network layer + stand-in", u"Qt network layer"_s, {qtEchoBaseline});
    printRow(rounds, "GetBezeich, korvexd (SQLite)", u"Qt GetBezeich"_s, {qtEchoBaseline});
    printRow(rounds, "ArtPosLesen, korvexd (SQLite)", u"Qt ArtPosLesen"_s, {qtEchoBaseline});
    std::printf("  %-44s %8.0f us %9.1f calls/s   x%.0f the echo\n", "sign-on, korvexd (Argon2id, interactive)",
                signOnMicros, 1e6 / signOnMicros, signOnMicros / median(rounds.micros[u"Qt echo"_s]));
    std::printf("bare blocking client (LoadClient):\n");
    printRow(rounds, "raw framed TCP echo (baseline)", u"bare echo"_s);
    if (rounds.micros.count(u"Redis GET"_s))
        printRow(rounds, "Redis GET (redis-benchmark -c 1)", u"Redis GET"_s, {bareEchoBaseline});
    else
        std::printf("  %-44s %s\n", "Redis GET (redis-benchmark -c 1)",
                    qPrintable(redis.error().isEmpty() ? u"failed"_s : redis.error()));
    printRow(rounds, "GetBezeich, korvexd (SQLite)", u"bare GetBezeich"_s, {bareEchoBaseline, redisBaseline});
    printRow(rounds, "ArtPosLesen, korvexd (SQLite)", u"bare ArtPosLesen"_s, {bareEchoBaseline, redisBaseline});

    filter.reset();
    layerObject.reset();
    client.disconnect();
    layerClient.disconnect();
    return 0;
}
