// Password guessing beside a working user: a signed-on session reads filter entries one
// at a time (Filter.Auswahl ArtPosLesen, the grid's read) for T seconds alone, then while
// 16 and while 100 other connections guess the demo user's password as fast as the
// server answers them. Prints the reader's latency in each phase against its latency
// alone in the same run, and what became of the guesses: checked (5015, a full Argon2id
// check) or turned away at once (5017, the password checks all busy).
//
//   bench_guessing [--seconds T]      (default 10)
//
// korvexd is the one built with this tree (or the one KORVEXD names), with the demo data
// on a temporary SQLite database, its passwords at the interactive cost (about 0.1 s and
// 64 MiB a check) and a failure allowance so high that every guess reaches a check: the
// worst case for the other users, as from addresses that never start waiting. The
// guessers come from 50 loopback addresses and are driven by one thread, as one attacking
// machine's event loop would drive them; each sends its next guess as soon as the last is
// answered. Client and server run on the CPUs this process may use (the first line says
// which; `taskset -c LIST` places them).
#include "CpuPlacement.h"
#include "KorvexdProcess.h"
#include "LoadClient.h"

#include "protocol/Answer.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

struct Phase {
    LatencySummary reads;
    qint64 checked = 0;    // guesses answered after a check (5015)
    qint64 turnedAway = 0; // guesses answered at once (5017)
    qint64 other = 0;      // anything else, or a connection lost
};

// A connection that guesses: its socket, and what it has read of the current answer.
struct Guesser {
    int fd = -1;
    FrameReader reader{MaxAnswerBody};
};

// A blocking connection from `from` that has said hello; -1 when that failed.
int helloConnection(quint16 port, const char* from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray hello = encodeFrame(*encodeRequest(Request::hello(u"KORVEX"_s, Version)));
    char answer[256];
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0
        || ::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()
        || ::recv(fd, answer, sizeof answer, 0) <= 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Reads for `seconds` while `count` connections guess, from one thread as an attacking
// machine's event loop drives them: each sends its next guess as soon as the last is
// answered. The reader's latencies and the guesses' outcomes.
Phase runPhase(quint16 port, EntryReader& reader, int count, int seconds, QString* error)
{
    std::vector<Guesser> guessers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) // one after the other: a crowd of connections before their hello would push its own out
        guessers[size_t(i)].fd = helloConnection(port, QStringLiteral("127.0.1.%1").arg(1 + i % 50).toLatin1().constData());
    const QByteArray guess = encodeFrame(*encodeRequest(Request::signOn(u"1"_s, u"DEM"_s, u"geraten"_s)));
    std::atomic<bool> stop{false};
    Phase phase;
    std::thread guessing([&] {
        std::vector<pollfd> fds;
        for (Guesser& g : guessers) {
            if (g.fd < 0 || ::send(g.fd, guess.constData(), size_t(guess.size()), MSG_NOSIGNAL) != guess.size())
                ++phase.other;
            fds.push_back({g.fd, POLLIN, 0});
        }
        char chunk[4096];
        while (!stop) {
            ::poll(fds.data(), fds.size(), 10);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ++phase.other;
                    fds[i].fd = -1;
                    continue;
                }
                Guesser& g = guessers[i];
                g.reader.append(QByteArray(chunk, n));
                QByteArray body;
                while (g.reader.next(&body) == FrameReader::Result::Frame) {
                    QString reason;
                    const auto answer = decodeAnswer(body, Op::SignOn, &reason);
                    const qint64 number = answer ? answer->errorNumber : 0;
                    ++(number == 5015 ? phase.checked : number == 5017 ? phase.turnedAway : phase.other);
                    ::send(g.fd, guess.constData(), size_t(guess.size()), MSG_NOSIGNAL);
                }
            }
        }
    });
    if (count > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the guessing is under way
    std::vector<float> micros;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && error->isEmpty()) {
        const Clock::time_point start = Clock::now();
        if (reader.read(error))
            micros.push_back(float(std::chrono::duration<double, std::micro>(Clock::now() - start).count()));
    }
    stop = true;
    guessing.join();
    for (const Guesser& g : guessers) {
        if (g.fd >= 0)
            ::close(g.fd);
    }
    phase.reads = summarize(std::move(micros));
    return phase;
}

void printPhase(const char* what, const Phase& phase, const Phase& alone, int seconds)
{
    std::printf("%-22s p50 %8.1f us  p99 %9.1f us   x%.2f p50  x%.2f p99   %6lld reads", what, phase.reads.p50,
                phase.reads.p99, phase.reads.p50 / alone.reads.p50, phase.reads.p99 / alone.reads.p99, phase.reads.calls);
    if (phase.checked + phase.turnedAway + phase.other > 0)
        std::printf("   guesses/s: %.0f checked, %.0f turned away%s", double(phase.checked) / seconds,
                    double(phase.turnedAway) / seconds, phase.other > 0 ? " (and some failed)" : "");
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"A signed-on user's reads while 16 and 100 connections guess passwords"_s);
    parser.addHelpOption();
    const QCommandLineOption secondsOption(u"seconds"_s, u"Seconds of reads per phase (default 10)."_s, u"t"_s, u"10"_s);
    parser.addOption(secondsOption);
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();
    if (seconds < 1) {
        std::fprintf(stderr, "bench_guessing: --seconds must be positive\n");
        return 2;
    }
    std::printf("bench_guessing: %d s per phase; CPUs %s\n", seconds, qPrintable(allowedCpus()));

    korvex::test::KorvexdProcess::Options options;
    options.tls = false;
    options.passwordCost = u"interactive"_s;
    options.signOnFailures = 1000000;
    korvex::test::KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    LoadClient client(server.port());
    QString error;
    const qint64 filter = client.signOnDemo(&error) ? client.newFilter() : 0;
    if (filter == 0) {
        std::fprintf(stderr, "the reader's session failed: %s\n", qPrintable(error));
        return 1;
    }
    EntryReader reader(client, filter);
    for (int i = 0; i < 500 && error.isEmpty(); ++i) // warm-up
        reader.read(&error);

    const Phase alone = runPhase(server.port(), reader, 0, seconds, &error);
    const Phase sixteen = error.isEmpty() ? runPhase(server.port(), reader, 16, seconds, &error) : Phase{};
    const Phase hundred = error.isEmpty() ? runPhase(server.port(), reader, 100, seconds, &error) : Phase{};
    if (!error.isEmpty()) {
        std::fprintf(stderr, "a read failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("entry reads of a signed-on user (ArtPosLesen), against the same reads alone:\n");
    printPhase("alone", alone, alone, seconds);
    printPhase("beside 16 guessers", sixteen, alone, seconds);
    printPhase("beside 100 guessers", hundred, alone, seconds);
    return 0;
}
