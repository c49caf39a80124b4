// korvexd's defences, over real loopback connections with a stand-in service: bad
// frames end only their own session, deadlines and limits hold, many sessions are
// served at once, and a client that stops reading stalls nobody else.
#include "FakeService.h"
#include "RawClient.h"
#include "ServerThread.h"

#include "protocol/Protocol.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QtEndian>
#include <QDir>
#include <QtTest>

#include <sys/resource.h>

#include <ctime>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using korvex::test::FakeService;
using korvex::test::ServerThread;

namespace {

QByteArray header(quint32 length)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(length, h.data());
    return h;
}

QByteArray frameOf(const QCborMap& map)
{
    return encodeFrame(map.toCborValue().toCbor());
}

korvexd::ServerLimits smallLimits()
{
    korvexd::ServerLimits limits;
    limits.maxRequestBody = 4096;
    limits.maxHandles = 3;
    return limits;
}

} // namespace

class TestServerLimits final : public QObject {
    Q_OBJECT

private slots:
    void badFramesEndOnlyTheirSession_data();
    void badFramesEndOnlyTheirSession();
    void helloMustComeInTime();
    void limitsNeverFireEarly_data();
    void limitsNeverFireEarly();
    void idleSessionsEnd();
    void handleLimitPerSession();
    void sessionLimitRefusesWithReason();
    void manySessionsAtOnce();
    void clientThatStopsReadingStallsNobody();
    void pipelinedRequestsTakeTurns();
    void errorsOfASessionAreLoggedUpToALimit();
    void begunFrameMustCompleteInTime();
    void pipelinedFramesMeetTheDeadline();
    void clientsThatStopReadingStayWithinTheBudget();
    void resultRowsBeyondTheShareAreRefused();
    void acceptResumesAfterDescriptorsRunOut();
};

void TestServerLimits::badFramesEndOnlyTheirSession_data()
{
    QTest::addColumn<bool>("afterHello");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");
    QTest::newRow("4 GiB header") << true << header(0xFFFFFFFFu) << QStringLiteral("Rahmen von 4294967295 Bytes angekündigt");
    QTest::newRow("4 GiB header before hello") << false << header(0xFFFFFFFFu) << QStringLiteral("Rahmen von 4294967295 Bytes");
    QTest::newRow("one past the request limit") << true << header(4097) + QByteArray(4097, 'a') << QStringLiteral("Rahmen von 4097 Bytes angekündigt, Grenze 4096");
    QTest::newRow("large frame before hello") << false << header(2000) + QByteArray(2000, 'a') << QStringLiteral("Rahmen von 2000 Bytes angekündigt, Grenze 1024");
    QTest::newRow("garbage body") << true << encodeFrame("\xff\xfe garbage") << QStringLiteral("ungültiges CBOR");
    QTest::newRow("http request") << false << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << QStringLiteral("Rahmen von 1195725856 Bytes angekündigt");
    QTest::newRow("trailing bytes") << true << encodeFrame(QCborMap{{QStringLiteral("op"), QStringLiteral("next")}}.toCborValue().toCbor() + "x")
                                    << QStringLiteral("1 Bytes nach dem CBOR-Element");
    QTest::newRow("array body") << true << encodeFrame(QByteArray("\x82\x01\x02", 3)) << QStringLiteral("Rahmen ist keine Map");
    QTest::newRow("empty frame") << true << header(0) << QStringLiteral("leerer Rahmen");
    QTest::newRow("bad request before hello") << false << frameOf(QCborMap{{QStringLiteral("op"), QStringLiteral("hallo")}})
                                              << QStringLiteral("unbekannte Operation");
}

void TestServerLimits::badFramesEndOnlyTheirSession()
{
    QFETCH(bool, afterHello);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    FakeService service;
    ServerThread server(service, smallLimits());

    RawClient bystander(server.port());
    QVERIFY(bystander.hello());
    const qint64 handle = bystander.newObject();

    RawClient bad(server.port());
    if (afterHello)
        QVERIFY(bad.hello());
    bad.sendBytes(bytes);
    QVERIFY(bad.waitForClose());
    QVERIFY2(server.waitForLog(QStringLiteral("session 2 error: ") + logged), qPrintable(server.log().join(u'\n')));
    QVERIFY(server.waitForLog(QStringLiteral("session 2 ended")));

    QCOMPARE(bystander.call(handle, QStringLiteral("Echo"), {QStringLiteral("weiter")}), QVariant(QStringLiteral("weiter")));
    QCOMPARE(service.liveSessions.load(), 1);
}

void TestServerLimits::helloMustComeInTime()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.handshakeTimeoutMs = 200;
    ServerThread server(service, limits);
    RawClient silent(server.port());
    QVERIFY(silent.waitForClose());
    QVERIFY(server.waitForLog(QStringLiteral("session 1 error: kein hello innerhalb von 200 ms")));
}

void TestServerLimits::limitsNeverFireEarly_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("hello") << QStringLiteral("hello");
    QTest::newRow("frame") << QStringLiteral("frame");
    QTest::newRow("idle") << QStringLiteral("idle");
}

// The documented limits end a session when they are over, never before: a coarse timer
// may fire up to 5 % early.
void TestServerLimits::limitsNeverFireEarly()
{
    QFETCH(QString, limit);
    constexpr int kLimitMs = 1000;
    FakeService service;
    korvexd::ServerLimits limits;
    limits.handshakeTimeoutMs = kLimitMs;
    limits.frameTimeoutMs = kLimitMs;
    limits.idleTimeoutMs = kLimitMs;
    ServerThread server(service, limits);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QElapsedTimer clock;
        clock.start(); // before the connection: the server's limit starts later
        RawClient client(server.port());
        if (limit != QStringLiteral("hello")) {
            QVERIFY(client.hello());
            clock.start(); // the idle and the frame limit start with the hello's answer at the latest
        }
        if (limit == QStringLiteral("frame"))
            client.sendBytes(QByteArray("\x00\x00", 2));
        QVERIFY(client.waitForClose(10000));
        QVERIFY2(clock.elapsed() >= kLimitMs, qPrintable(QStringLiteral("after %1 ms").arg(clock.elapsed())));
    }
}

void TestServerLimits::idleSessionsEnd()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.idleTimeoutMs = 300;
    ServerThread server(service, limits);
    RawClient client(server.port());
    QVERIFY(client.hello());
    QVERIFY(client.waitForClose());
    QVERIFY(server.waitForLog(QStringLiteral("ended after 1 requests in KORVEX: idle")));
    QCOMPARE(service.liveSessions.load(), 0);
}

void TestServerLimits::handleLimitPerSession()
{
    FakeService service;
    ServerThread server(service, smallLimits());
    RawClient client(server.port());
    QVERIFY(client.hello());
    for (int i = 0; i < 3; ++i)
        QVERIFY(client.newObject() > 0);
    const auto refused = client.request(Request::newObject(QStringLiteral("Test.Echo")));
    QCOMPARE(refused->errorNumber, qint64(korvexd::TooManyObjects));
    QCOMPARE(service.liveObjects.load(), 3);
    QCOMPARE(client.request(Request::createQuery(QStringLiteral("Test.Rows"), QStringLiteral("Range")))->errorNumber,
             qint64(korvexd::TooManyObjects));

    QVERIFY(client.request(Request::close(2))->ok());
    QCOMPARE(client.newObject(), qint64(4));
}

void TestServerLimits::sessionLimitRefusesWithReason()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.maxSessions = 2;
    ServerThread server(service, limits);
    RawClient first(server.port());
    RawClient second(server.port());
    QVERIFY(first.hello());
    QVERIFY(second.hello());

    RawClient third(server.port());
    third.send(Request::hello(QStringLiteral("KORVEX"), Version));
    const auto answer = third.answer(Op::Hello);
    QVERIFY(answer);
    QCOMPARE(answer->errorNumber, qint64(korvexd::TooManySessions));
    QVERIFY(third.waitForClose());
    QVERIFY(first.newObject() > 0);
}

void TestServerLimits::manySessionsAtOnce()
{
    FakeService service;
    ServerThread server(service);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 250; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(clients.back()->hello());
        QCOMPARE(clients.back()->newObject(), qint64(1));
    }
    QCOMPARE(server.sessionCount(), 250);
    for (int i = 0; i < 250; ++i)
        QCOMPARE(clients[i]->call(1, QStringLiteral("Echo"), {qint64(i)}), QVariant(qint64(i)));
    clients.clear();
    QTRY_COMPARE(service.liveSessions.load(), 0);
}

// Clients that pipeline thousands of requests are served a few at a time, taking turns
// with everybody else: another session's request is answered long before the flood is.
void TestServerLimits::pipelinedRequestsTakeTurns()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.workerThreads = 1;
    ServerThread server(service, limits);
    constexpr int kFlooders = 8;
    constexpr int kRequests = 4000; // about 100 KB each, more than one read from the socket
    RawClient sleeper(server.port());
    QVERIFY(sleeper.hello());
    const qint64 sleeperHandle = sleeper.newObject();
    std::vector<std::unique_ptr<RawClient>> flooders;
    std::vector<qint64> handles;
    for (int i = 0; i < kFlooders; ++i) {
        flooders.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(flooders.back()->hello());
        handles.push_back(flooders.back()->newObject());
    }
    RawClient other(server.port());
    QVERIFY(other.hello());
    const qint64 otherHandle = other.newObject();

    // While the only worker sleeps, the floods and the other request all arrive.
    sleeper.send(Request::call(sleeperHandle, u"Sleep"_s, {qint64(500)}));
    QTRY_COMPARE(service.calls.load(), 1);
    for (int i = 0; i < kFlooders; ++i)
        flooders[i]->sendBytes(encodeFrame(*encodeRequest(Request::call(handles[i], u"Echo"_s, {true}))).repeated(kRequests));
    const int servedBefore = other.call(otherHandle, u"Calls"_s, {}).toInt() - 2; // less the sleep and itself
    QVERIFY2(servedBefore >= 0 && servedBefore < kFlooders * kRequests / 8, qPrintable(QString::number(servedBefore)));
    QTRY_COMPARE_WITH_TIMEOUT(service.calls.load(), kFlooders * kRequests + 2, 30000); // the floods are served too
}

// A client sending bad requests in a loop cannot fill the disk: a session logs its first
// 20 errors line by line and counts the rest in the line of its end.
void TestServerLimits::errorsOfASessionAreLoggedUpToALimit()
{
    FakeService service;
    ServerThread server(service);
    {
        RawClient client(server.port());
        QVERIFY(client.hello());
        client.sendBytes(encodeFrame(*encodeRequest(Request::get(99, u"Name"_s))).repeated(100));
        for (int i = 0; i < 100; ++i)
            QVERIFY(client.answer(Op::Get));
    }
    QVERIFY2(server.waitForLog(u"session 1 ended after 101 requests and 100 errors in KORVEX: client closed the connection"_s),
             qPrintable(server.log().join(u'\n')));
    QCOMPARE(server.log().filter(u"session 1 error: "_s).size(), 20);
    QVERIFY(server.log().contains(u"session 1: further errors are only counted (in the line of its end)"_s));
}

void TestServerLimits::clientThatStopsReadingStallsNobody()
{
    FakeService service;
    ServerThread server(service);
    RawClient greedy(server.port());
    QVERIFY(greedy.hello());
    const qint64 handle = greedy.newObject();
    // Asks for 100 answers of 1 MB each and reads none of them.
    QByteArray requests;
    for (int i = 0; i < 100; ++i)
        requests += encodeFrame(*encodeRequest(Request::call(handle, QStringLiteral("Big"), {qint64(1000000)})));
    greedy.sendBytes(requests);

    RawClient other(server.port());
    QVERIFY(other.hello());
    QCOMPARE(other.call(other.newObject(), QStringLiteral("Echo"), {true}), QVariant(true));
    QCOMPARE(server.sessionCount(), 2);

    // The greedy client still gets all its answers once it reads.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(greedy.answer(Op::Call)->value.toString().size(), 1000000);
}

void TestServerLimits::begunFrameMustCompleteInTime()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.frameTimeoutMs = 300;
    ServerThread server(service, limits);
    RawClient bystander(server.port());
    QVERIFY(bystander.hello());
    const qint64 handle = bystander.newObject();

    RawClient stuck(server.port());
    QVERIFY(stuck.hello());
    stuck.sendBytes(header(100) + QByteArray(10, 'a'));
    const auto answer = stuck.answer(Op::Call, 3000);
    QVERIFY(answer);
    QCOMPARE(answer->errorNumber, qint64(korvexd::BadRequest));
    QCOMPARE(answer->description, u"Protokollfehler: Rahmen nicht innerhalb von 300 ms vollständig (14 Bytes erhalten)"_s);
    QVERIFY(stuck.waitForClose());
    QCOMPARE(bystander.call(handle, u"Echo"_s, {true}), QVariant(true));
}

// The deadline is per frame: a client sending frame after frame, each split in pieces,
// is served however long it goes on.
void TestServerLimits::pipelinedFramesMeetTheDeadline()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.frameTimeoutMs = 1500;
    ServerThread server(service, limits);
    RawClient client(server.port());
    QVERIFY(client.hello());
    const qint64 handle = client.newObject();
    const QByteArray frame = encodeFrame(*encodeRequest(Request::call(handle, u"Echo"_s, {qint64(7)})));
    QElapsedTimer elapsed;
    elapsed.start();
    int sent = 0;
    // Some part of a frame is always waiting, for longer than the deadline in all.
    client.sendBytes(frame.left(5));
    while (elapsed.elapsed() < 3000) {
        QTest::qWait(400);
        client.sendBytes(frame.mid(5) + frame.left(3)); // the next frame begins at once
        QTest::qWait(400);
        client.sendBytes(frame.mid(3) + frame.left(5));
        sent += 2;
    }
    client.sendBytes(frame.mid(5));
    ++sent;
    for (int i = 0; i < sent; ++i)
        QCOMPARE(client.answer(Op::Call)->value, QVariant(qint64(7)));
    QVERIFY(client.isConnected());
}

// Six clients ask for 1 MB answers and read none: together they hold no more than the
// budget (plus one answer each), where each alone could have held 16 MB before.
void TestServerLimits::clientsThatStopReadingStayWithinTheBudget()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.memoryBudget = 8 * 1024 * 1024;
    limits.maxSessions = 8;
    ServerThread server(service, limits);
    std::vector<std::unique_ptr<RawClient>> greedy;
    for (int c = 0; c < 6; ++c) {
        greedy.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(greedy.back()->hello());
        const qint64 handle = greedy.back()->newObject();
        QByteArray requests;
        for (int i = 0; i < 30; ++i)
            requests += encodeFrame(*encodeRequest(Request::call(handle, u"Big"_s, {qint64(1000000)})));
        greedy.back()->pauseReading();
        greedy.back()->sendBytes(requests);
    }
    RawClient other(server.port());
    QVERIFY(other.hello());
    QCOMPARE(other.call(other.newObject(), u"Echo"_s, {true}), QVariant(true));
    // The budget fills as fast as the workers make the answers (slower under a sanitizer
    // or a busy machine), then the sessions, held back, stay within it.
    QTRY_VERIFY_WITH_TIMEOUT(server.memoryPeak() > 4 * 1000000, 10000);
    QTest::qWait(500);
    const qint64 peak = server.memoryPeak();
    QVERIFY2(peak <= limits.memoryBudget + 7 * 1100000, qPrintable(QString::number(peak)));

    // Every answer arrives once the clients read.
    for (auto& client : greedy) {
        client->resumeReading();
        for (int i = 0; i < 30; ++i)
            QCOMPARE(client->answer(Op::Call)->value.toString().size(), 1000000);
    }
}

void TestServerLimits::resultRowsBeyondTheShareAreRefused()
{
    FakeService service; // a Range result set charges 100 bytes a row
    korvexd::ServerLimits limits;
    limits.memoryBudget = 16 * 1024 * 1024;
    limits.maxSessions = 4;                 // reserve 2 MiB a session
    limits.maxPendingOutput = 4 * 1024 * 1024; // cap 4 MiB a session
    ServerThread server(service, limits);
    RawClient client(server.port());
    QVERIFY(client.hello());
    std::vector<qint64> handles;
    for (int i = 0; i < 3; ++i) {
        const auto opened = client.request(Request::createQuery(u"Test.Rows"_s, u"Range"_s));
        handles.push_back(opened->handle);
    }
    QVERIFY(client.request(Request::execute(handles[0], {qint64(25000)}))->ok());
    QVERIFY(client.request(Request::execute(handles[1], {qint64(25000)}))->ok());
    const auto refused = client.request(Request::execute(handles[2], {qint64(25000)}));
    QCOMPARE(refused->errorNumber, qint64(korvexd::MemoryExhausted));
    QVERIFY(refused->description.startsWith(u"Der Server hat für diese Sitzung keinen Speicher mehr frei"_s));

    // The session goes on; closing a result set makes room.
    QVERIFY(client.request(Request::next(handles[0]))->ok());
    QVERIFY(client.request(Request::close(handles[1]))->ok());
    QVERIFY(client.request(Request::execute(handles[2], {qint64(25000)}))->ok());
}

namespace {

int openDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

qint64 processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// The process runs out of descriptors: the server says so once, does not spin, and
// accepts again once descriptors are free.
void TestServerLimits::acceptResumesAfterDescriptorsRunOut()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.acceptPauseMs = 100;
    // One network thread, which the first hello proves running: a thread that starts
    // while the descriptors are out makes its event loop then, and GLib aborts the process
    // when it cannot get a descriptor for it (what a machine with more cores did).
    limits.networkThreads = 1;
    ServerThread server(service, limits);
    RawClient first(server.port());
    QVERIFY(first.hello());

    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit tight = original;
    tight.rlim_cur = rlim_t(openDescriptors() + 6);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Each connection costs the client end and the server end here in one process.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 6; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
        sockets.back()->waitForConnected(1000);
    }
    const bool failed = server.waitForLog(u"cannot accept connections"_s, 3000);
    const qint64 cpuBefore = processCpuMs();
    QTest::qWait(1000);
    const qint64 cpuUsed = processCpuMs() - cpuBefore;
    sockets.clear();
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &original), 0);
    QVERIFY2(failed, qPrintable(server.log().join(u'\n')));
    QVERIFY2(cpuUsed < 500, qPrintable(u"%1 ms of CPU in 1 s while out of descriptors"_s.arg(cpuUsed)));

    RawClient later(server.port());
    const bool laterGreeted = later.hello();
    QVERIFY2(laterGreeted, qPrintable(server.log().join(u'\n')));
    QVERIFY(server.waitForLog(u"accepting connections again"_s));
    int failures = 0;
    for (const QString& line : server.log())
        failures += line.contains(u"cannot accept connections"_s) ? 1 : 0;
    QCOMPARE(failures, 1);
    QCOMPARE(first.call(first.newObject(), u"Echo"_s, {true}), QVariant(true));
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_serverlimits.moc"
