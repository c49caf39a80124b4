// korvexd under overload: a signed-on session reads filter entries while 200 clients
// pipeline requests and never read their answers and 500 connections never say hello.
// Prints the entry read's latency under load as a ratio to its idle latency measured in
// the same run, and the server's memory against its budget.
//
//   bench_overload [budget MiB]        (default 256)
//
// The server is the real korvexd (the one built with this tree, or the one the
// environment variable KORVEXD names) with the demo company on a temporary database.
#include "KorvexdProcess.h"
#include "RawClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kNonReaders = 200;
constexpr int kSilent = 500;
constexpr int kSamples = 300;
constexpr int kPipelined = 10000;
// What the non-reading clients pipeline: a read of a handle that is not open. The
// server answers it with an error at almost no cost, so answers pile up fastest.
const Request kPiledUp = Request::get(99, u"Name"_s);

QByteArray frameOf(const Request& request)
{
    return encodeFrame(*encodeRequest(request));
}

// Median microseconds of one entry read (Filter.Auswahl ArtPosLesen of the long filter);
// -1 when a read failed (said on stderr).
double entryReadMicros(RawClient& client, qint64 filter, const char* phase)
{
    std::vector<double> samples;
    QElapsedTimer timer;
    QString cursor;
    for (int i = 0; i < kSamples; ++i) {
        timer.start();
        const auto answer = client.request(Request::call(filter, u"ArtPosLesen"_s, {u"1"_s, u"1"_s, cursor}));
        samples.push_back(double(timer.nsecsElapsed()) / 1000.0);
        if (!answer || !answer->ok()) {
            std::fprintf(stderr, "entry read %d (%s) failed: %s\n", i, phase,
                         answer ? qPrintable(answer->description) : "no answer within 5 s");
            return -1;
        }
        cursor = answer->value.toString().section(u'|', 0, 0);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

qint64 statusKiB(qint64 pid, const char* field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void pumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 budgetMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    korvex::test::KorvexdProcess::Options options;
    options.tls = false; // the clients below speak plain TCP
    options.extraArguments = {u"--memory-budget"_s, QString::number(budgetMiB), u"--max-pre-hello"_s, u"64"_s};
    korvex::test::KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return 1;
    }
    const quint16 port = server.port();
    const qint64 pid = server.processId();

    RawClient measured(port);
    if (!measured.hello() || !measured.signOn()) {
        std::fprintf(stderr, "hello or sign-on failed\n");
        return 1;
    }
    const qint64 filter = measured.newObject(u"Filter.Auswahl"_s);
    const qsizetype answerBytes = [&] {
        const auto answer = measured.request(kPiledUp);
        return answer ? encodeAnswer(*answer)->size() + 4 : 0;
    }();
    const qint64 rssIdleKiB = statusKiB(pid, "VmRSS:");
    const double idle = entryReadMicros(measured, filter, "idle");
    if (idle < 0)
        return 1;

    // 200 clients that pipeline requests and never read an answer: Qt
    // stops reading for them at once (read buffer of one byte), so TCP pushes back.
    // Without a budget each would have the server hold up to 16 MiB of answers.
    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    QByteArray pipeline = frameOf(Request::hello(u"KORVEX"_s, Version));
    for (int i = 0; i < kPipelined; ++i)
        pipeline += frameOf(kPiledUp);
    for (int i = 0; i < kNonReaders; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setReadBufferSize(1);
        // A small kernel receive buffer, so the answers wait in the server, not in TCP.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket->connectToHost(QHostAddress::LocalHost, port);
        socket->write(pipeline);
        attackers.push_back(std::move(socket));
        if (i % 20 == 19)
            pumpFor(50);
    }
    // 500 connections that never say hello, from 50 loopback addresses.
    for (int i = 0; i < kSilent; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setReadBufferSize(1);
        socket->bind(QHostAddress(u"127.0.1.%1"_s.arg(1 + i % 50)));
        socket->connectToHost(QHostAddress::LocalHost, port);
        attackers.push_back(std::move(socket));
    }
    pumpFor(8000); // let the pipelines fill what the server lets them fill
    const double loaded = entryReadMicros(measured, filter, "under load");
    if (loaded < 0)
        return 1;
    pumpFor(1000);
    const qint64 rssLoadedKiB = statusKiB(pid, "VmRSS:");
    const qint64 rssPeakKiB = statusKiB(pid, "VmHWM:");

    std::printf("korvexd under overload: %d clients that never read, %d that never say hello\n", kNonReaders, kSilent);
    std::printf("each pipelined answer:   %8lld bytes, %d per client\n", qint64(answerBytes), kPipelined);
    std::printf("entry read, idle:        %8.1f us (median of %d)\n", idle, kSamples);
    std::printf("entry read, under load:  %8.1f us  = %.2fx idle\n", loaded, loaded / idle);
    std::printf("memory budget:           %8lld MiB\n", budgetMiB);
    std::printf("server RSS idle:         %8.1f MiB\n", double(rssIdleKiB) / 1024.0);
    std::printf("server RSS under load:   %8.1f MiB  (growth %.1f MiB = %.2fx budget)\n", double(rssLoadedKiB) / 1024.0,
                double(rssLoadedKiB - rssIdleKiB) / 1024.0, double(rssLoadedKiB - rssIdleKiB) / 1024.0 / double(budgetMiB));
    std::printf("server RSS peak:         %8.1f MiB\n", double(rssPeakKiB) / 1024.0);
    attackers.clear();
    return 0;
}
