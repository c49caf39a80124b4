// Silent connections against a real client: 64 connections from 4 loopback addresses fill
// korvexd's allowance of connections before their hello (its defaults: 64, 16 per address)
// and say nothing, over TLS not even their handshake; each one the server drops is opened
// again at once, as an attacker would. Meanwhile a client from another address connects,
// says hello, signs on and reads a filter entry, again and again. Prints how long the
// client took to be served (hello answered; first entry read answered) beside the same
// client with no silent connections, in the same run, plain and with TLS.
//
//   bench_silentconnections [--tries N]      (default 20)
//
// korvexd is the one built with this tree (or the one KORVEXD names), with the demo data
// on a temporary SQLite database. Client, attacker and server run on the CPUs this
// process may use (the first line says which; `taskset -c LIST` places them).
#include "CpuPlacement.h"
#include "KorvexdProcess.h"
#include "LoadClient.h"

#include "protocol/Answer.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSilent = 64;
const char* const kAttackers[] = {"127.0.0.20", "127.0.0.21", "127.0.0.22", "127.0.0.23"};
const char* const kClientAddress = "127.0.0.2";

// A non-blocking connection from `from` that is on its way; -1 when none could be made.
int openSilent(quint16 port, const char* from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Holds kSilent silent connections open on its own thread until it goes, opening each
// again as soon as the server has closed it.
class SilentCrowd final {
public:
    explicit SilentCrowd(quint16 port)
        : m_port(port)
        , m_thread([this] { hold(); })
    {
    }
    ~SilentCrowd()
    {
        m_stop = true;
        m_thread.join();
    }
    Q_DISABLE_COPY_MOVE(SilentCrowd)

    qint64 reopened() const { return m_reopened; }

private:
    void hold()
    {
        std::vector<pollfd> fds(kSilent);
        for (int i = 0; i < kSilent; ++i)
            fds[size_t(i)] = {openSilent(m_port, kAttackers[i % 4]), POLLIN, 0};
        char buffer[512];
        while (!m_stop) {
            ::poll(fds.data(), fds.size(), 10);
            for (size_t i = 0; i < fds.size(); ++i) {
                pollfd& p = fds[i];
                if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                if (p.fd >= 0 && (p.revents & POLLIN) && ::recv(p.fd, buffer, sizeof buffer, 0) > 0)
                    continue; // the server's last answer; its end comes next
                if (p.fd >= 0)
                    ::close(p.fd);
                p.fd = openSilent(m_port, kAttackers[i % 4]);
                ++m_reopened;
            }
        }
        for (const pollfd& p : fds) {
            if (p.fd >= 0)
                ::close(p.fd);
        }
    }

    const quint16 m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_reopened{0};
    std::thread m_thread;
};

// The real client: plain (LoadClient) or TLS (QSslSocket), blocking, from kClientAddress.
class Client final {
public:
    Client(quint16 port, bool tls)
    {
        if (!tls) {
            m_plain = std::make_unique<LoadClient>(port, kClientAddress);
            return;
        }
        m_tls = std::make_unique<QSslSocket>();
        m_tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_tls->bind(QHostAddress(QString::fromLatin1(kClientAddress)));
        m_tls->connectToHostEncrypted(u"127.0.0.1"_s, port);
        if (!m_tls->waitForEncrypted(10000))
            m_tls.reset();
    }

    std::optional<Answer> request(const Request& request)
    {
        if (m_plain)
            return m_plain->request(request);
        if (!m_tls)
            return std::nullopt;
        m_tls->write(encodeFrame(*encodeRequest(request)));
        QByteArray body;
        while (m_reader.next(&body) != FrameReader::Result::Frame) {
            if (!m_tls->waitForReadyRead(10000))
                return std::nullopt;
            m_reader.append(m_tls->readAll());
        }
        QString reason;
        return decodeAnswer(body, request.op, &reason);
    }

private:
    std::unique_ptr<LoadClient> m_plain;
    std::unique_ptr<QSslSocket> m_tls;
    FrameReader m_reader{MaxAnswerBody};
};

struct Served {
    std::vector<double> helloMs;
    std::vector<double> readMs;
    int failed = 0;
};

// One try: connect, hello, sign-on, one entry read; the times from the connect on.
void serveOnce(quint16 port, bool tls, Served* served)
{
    QElapsedTimer timer;
    timer.start();
    Client client(port, tls);
    const auto hello = client.request(Request::hello(u"KORVEX"_s, Version));
    if (!hello || !hello->ok()) {
        ++served->failed;
        return;
    }
    const double helloMs = double(timer.nsecsElapsed()) / 1e6;
    const auto signOn = client.request(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s));
    const auto filter = signOn && signOn->ok() ? client.request(Request::newObject(u"Filter.Auswahl"_s)) : std::nullopt;
    const auto read = filter && filter->ok()
        ? client.request(Request::call(filter->handle, u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u""_s}))
        : std::nullopt;
    if (!read || !read->ok()) {
        ++served->failed;
        return;
    }
    served->helloMs.push_back(helloMs);
    served->readMs.push_back(double(timer.nsecsElapsed()) / 1e6);
}

Served serveRepeatedly(quint16 port, bool tls, int tries)
{
    Served served;
    for (int i = 0; i < tries; ++i) {
        serveOnce(port, tls, &served);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the crowd fills up again
    }
    return served;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void printServed(const char* what, const Served& served, const Served& alone, int tries)
{
    const double hello = percentile(served.helloMs, 0.5);
    const double read = percentile(served.readMs, 0.5);
    std::printf("  %-26s hello p50 %8.2f ms max %8.2f ms  (x%.1f)   first read p50 %8.2f ms max %8.2f ms  (x%.1f)   "
                "served %d of %d\n",
                what, hello, percentile(served.helloMs, 1.0), hello / percentile(alone.helloMs, 0.5), read,
                percentile(served.readMs, 1.0), read / percentile(alone.readMs, 0.5),
                int(served.readMs.size()), tries);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"A client's time to be served while 64 silent connections hold korvexd's allowance"_s);
    parser.addHelpOption();
    const QCommandLineOption triesOption(u"tries"_s, u"Times the client connects per phase (default 20)."_s, u"n"_s,
                                         u"20"_s);
    parser.addOption(triesOption);
    parser.process(app);
    const int tries = parser.value(triesOption).toInt();
    if (tries < 1) {
        std::fprintf(stderr, "bench_silentconnections: --tries must be positive\n");
        return 2;
    }
    std::printf("bench_silentconnections: %d tries per phase, %d silent connections from 4 addresses; CPUs %s\n",
                tries, kSilent, qPrintable(allowedCpus()));
    for (const bool tls : {false, true}) {
        korvex::test::KorvexdProcess::Options options;
        options.tls = tls;
        korvex::test::KorvexdProcess server(options);
        if (!server.isRunning()) {
            std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(server.errorText()));
            return 1;
        }
        serveRepeatedly(server.port(), tls, 2); // warm-up
        const Served alone = serveRepeatedly(server.port(), tls, tries);
        Served beside;
        qint64 reopened = 0;
        {
            SilentCrowd crowd(server.port());
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the allowance is full
            beside = serveRepeatedly(server.port(), tls, tries);
            reopened = crowd.reopened();
        }
        std::printf("%s (the client's time from its connect on):\n", tls ? "TLS" : "plain TCP");
        printServed("alone", alone, alone, tries);
        printServed("beside 64 silent", beside, alone, tries);
        std::printf("  silent connections the server dropped meanwhile (each opened again at once): %lld\n",
                    static_cast<long long>(reopened));
    }
    return 0;
}
