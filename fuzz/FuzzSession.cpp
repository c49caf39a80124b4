// Fuzz target: one whole korvexd session fed from bytes. A real KorvexServer over the
// SQLite service with a small demo company listens on loopback; each input is sent
// on a fresh connection, after a valid hello and sign-on (so the requests reach what a
// signed-on session is served) unless the first byte is odd (then the bytes must carry
// their own hello, and the session stays anonymous unless they sign on). The answers
// are read until the server is quiet or closes; then the connection ends and the
// server must have let the session go.
#include "FuzzCheck.h"

#include "net/KorvexServer.h"
#include "service/Backend.h"

#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvex::protocol;

namespace {

struct Fixture {
    int argc = 1;
    char name[16] = "fuzz_session";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    std::unique_ptr<korvexd::Service> service;
    std::unique_ptr<korvexd::KorvexServer> server;

    Fixture()
    {
        const QString path = dir.filePath(u"fuzz.sqlite"_s);
        korvexd::DemoSize size;
        size.articles = 60;
        size.customers = 20;
        size.suppliers = 10;
        size.bigFilterEntries = 30;
        // The cheapest hashes keep a sign-on as fast as any other request; fuzzed wrong
        // passwords must not make the address wait, or the next input's sign-on would fail.
        korvexd::initDemoData(path, size, korvexd::PasswordCost::minimum());
        korvexd::ServiceSettings settings;
        settings.passwordCost = korvexd::PasswordCost::minimum();
        settings.signOnFreeFailures = std::numeric_limits<int>::max();
        service = korvexd::openStoreService(path, settings);
        korvexd::ServerLimits limits;
        limits.maxRequestBody = 64 * 1024;
        limits.maxHandles = 50;
        limits.memoryBudget = 64 * 1024 * 1024;
        limits.frameTimeoutMs = 200;
        limits.handshakeTimeoutMs = 200;
        server = std::make_unique<korvexd::KorvexServer>(*service, limits, [](const QString&) {});
        FUZZ_CHECK(server->listen(QHostAddress::LocalHost, 0));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs the event loop until `done` or the time is up.
template <typename Done>
bool pump(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    QByteArray bytes;
    if (size == 0 || data[0] % 2 == 0) {
        bytes = encodeFrame(*encodeRequest(Request::hello(u"KORVEX"_s, Version)))
            + encodeFrame(*encodeRequest(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s)));
    }
    if (size > 0)
        bytes.append(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, f.server->port());
    FUZZ_CHECK(pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 2000));
    socket.write(bytes);
    // Read answers until none came for a little while, or the server closed.
    FrameReader answers(MaxAnswerBody);
    QElapsedTimer quiet;
    quiet.start();
    pump([&] {
        if (socket.bytesAvailable() > 0) {
            answers.append(socket.readAll());
            QByteArray body;
            while (answers.next(&body) == FrameReader::Result::Frame) {
            }
            quiet.restart();
        }
        return socket.state() != QAbstractSocket::ConnectedState || quiet.elapsed() > 30;
    }, 3000);
    socket.abort();
    // The server must let the session go: nothing of it may stay behind.
    FUZZ_CHECK(pump([&] { return f.server->sessionCount() == 0; }, 3000));
    FUZZ_CHECK(f.server->memoryBudget().inUse() == 0);
    return 0;
}
