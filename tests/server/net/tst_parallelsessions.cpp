// Sessions served in parallel: a session's requests run on the server's workers, one at
// a time per session and in order, while the network thread serves everybody else; a
// connection or the server going away mid-request loses nothing and crashes nothing.
#include "FakeService.h"
#include "RawClient.h"
#include "ServerThread.h"

#include "protocol/Protocol.h"

#include <QtTest>

#include <thread>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using korvex::test::FakeService;
using korvex::test::ServerThread;

namespace {

QByteArray frameOf(const Request& request)
{
    return encodeFrame(*encodeRequest(request));
}

// The client, past its hello, sends a "Block" call on a new object; true once that call
// waits at the service's gate, on a worker.
bool blockedCall(RawClient& client, FakeService& service)
{
    if (!client.hello())
        return false;
    client.send(Request::call(client.newObject(), u"Block"_s, {}));
    return service.waitForBlocked(1);
}

} // namespace

class TestParallelSessions final : public QObject {
    Q_OBJECT

private slots:
    void slowRequestDelaysOnlyItsSession_data();
    void slowRequestDelaysOnlyItsSession();
    void pipelinedRequestsWaitInTheirSession();
    void connectionClosedMidRequest();
    void idleTimeDoesNotRunWhileARequestRuns();
    void stopWithRequestsInFlight();
    void stopWaitsForRunningRequestsOnlySoLong();
    void passwordChecksHaveALaneOfTheirOwn();
};

// While one session's request blocks a worker, other sessions say hello and are
// answered, even with a single worker left for them.
void TestParallelSessions::slowRequestDelaysOnlyItsSession_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("2 workers") << 2;
    QTest::newRow("4 workers") << 4;
}

void TestParallelSessions::slowRequestDelaysOnlyItsSession()
{
    QFETCH(int, workers);
    FakeService service;
    korvexd::ServerLimits limits;
    limits.workerThreads = workers;
    ServerThread server(service, limits);
    RawClient slow(server.port());
    QVERIFY(slow.hello());
    const qint64 slowHandle = slow.newObject();
    slow.send(Request::call(slowHandle, u"Block"_s, {}));
    QVERIFY(service.waitForBlocked(1));

    for (int i = 0; i < 3; ++i) {
        RawClient other(server.port());
        QVERIFY(other.hello());
        QCOMPARE(other.call(other.newObject(), u"Echo"_s, {qint64(i)}), QVariant(qint64(i)));
    }
    QCOMPARE(service.blocked.load(), 1); // all that while, the slow request still ran

    service.openGate();
    QCOMPARE(slow.answer(Op::Call)->value, QVariant(true));
    QCOMPARE(slow.call(slowHandle, u"Echo"_s, {u"danach"_s}), QVariant(u"danach"_s));
}

// Requests sent behind a running one wait in their session and are answered in order,
// never two of them at once; other sessions go on meanwhile.
void TestParallelSessions::pipelinedRequestsWaitInTheirSession()
{
    FakeService service;
    ServerThread server(service);
    RawClient client(server.port());
    QVERIFY(client.hello());
    const qint64 handle = client.newObject();
    QByteArray bytes = frameOf(Request::call(handle, u"Block"_s, {}));
    for (int i = 0; i < 200; ++i)
        bytes += frameOf(Request::call(handle, u"Echo"_s, {qint64(i)}));
    client.sendBytes(bytes);
    QVERIFY(service.waitForBlocked(1));

    RawClient other(server.port());
    QVERIFY(other.hello());
    // Only the blocked call and this one ran: the pipelined ones wait behind the first.
    QCOMPARE(other.call(other.newObject(), u"Calls"_s, {}), QVariant(qint64(2)));

    service.openGate();
    QCOMPARE(client.answer(Op::Call)->value, QVariant(true));
    for (int i = 0; i < 200; ++i)
        QCOMPARE(client.answer(Op::Call)->value, QVariant(qint64(i)));
    QCOMPARE(service.overlaps.load(), 0);
}

// The client goes while its request runs: the session ends at once (its slot is free),
// the request keeps what it uses until it finishes, then everything is released and
// the answer goes nowhere.
void TestParallelSessions::connectionClosedMidRequest()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.maxSessions = 1;
    ServerThread server(service, limits);
    {
        RawClient leaving(server.port());
        QVERIFY(blockedCall(leaving, service));
    }
    QVERIFY(server.waitForLog(u"session 1 ended after 3 requests in KORVEX: client closed the connection"_s));
    QCOMPARE(server.sessionCount(), 0);
    QCOMPARE(service.liveSessions.load(), 1); // held by the running request

    RawClient next(server.port()); // takes the only slot
    QVERIFY(next.hello());
    QCOMPARE(next.call(next.newObject(), u"Echo"_s, {true}), QVariant(true));

    service.openGate();
    QTRY_COMPARE(service.liveSessions.load(), 1);
    QCOMPARE(service.liveObjects.load(), 1); // the one of the next session
    QCOMPARE(next.call(1, u"Echo"_s, {u"weiter"_s}), QVariant(u"weiter"_s));
    QCOMPARE(server.sessionCount(), 1);
}

// A request that runs longer than the idle limit does not count as idleness; the time
// counts again from its answer.
void TestParallelSessions::idleTimeDoesNotRunWhileARequestRuns()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.idleTimeoutMs = 300;
    ServerThread server(service, limits);
    RawClient client(server.port());
    QVERIFY(blockedCall(client, service));
    QTest::qWait(700);
    QVERIFY(client.isConnected());
    service.openGate();
    QCOMPARE(client.answer(Op::Call)->value, QVariant(true));
    QVERIFY(client.waitForClose(3000));
    QVERIFY(server.waitForLog(u"ended after 3 requests in KORVEX: idle"_s));
}

// Stopping the server (as on SIGTERM) with one request running and another waiting for
// the only worker: the stop waits for the running one, drops the waiting one, and
// afterwards nothing of the service is held any more, so the service (and its store)
// may go.
void TestParallelSessions::stopWithRequestsInFlight()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.workerThreads = 1;
    auto server = std::make_unique<ServerThread>(service, limits);
    RawClient running(server->port());
    RawClient waiting(server->port());
    QVERIFY(running.hello());
    QVERIFY(waiting.hello());
    const qint64 waitingHandle = waiting.newObject();
    QVERIFY(waitingHandle > 0);
    running.send(Request::call(running.newObject(), u"Block"_s, {}));
    QVERIFY(service.waitForBlocked(1));
    waiting.send(Request::call(waitingHandle, u"Echo"_s, {true}));
    QTest::qWait(100); // the Echo waits for the worker

    std::thread opener([&service] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        service.openGate();
    });
    QElapsedTimer stopping;
    stopping.start();
    server.reset();
    const qint64 stopMs = stopping.elapsed();
    opener.join();
    QVERIFY2(stopMs >= 200, qPrintable(QString::number(stopMs))); // it waited for the running request
    QCOMPARE(service.liveSessions.load(), 0);
    QCOMPARE(service.liveObjects.load(), 0);
    QCOMPARE(service.calls.load(), 1); // the waiting Echo never ran
    QVERIFY(running.waitForClose());
    QVERIFY(waiting.waitForClose());
}

// A request that runs on past the stop's time limit (a write waiting on a lock, say) does
// not hold the stop up: the sessions end at the limit, and the stop says that a request
// still runs, so the service must stay until it has finished.
void TestParallelSessions::stopWaitsForRunningRequestsOnlySoLong()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.stopTimeoutMs = 300;
    ServerThread server(service, limits);
    RawClient client(server.port());
    QVERIFY(blockedCall(client, service));

    QVERIFY(!server.stop());
    QCOMPARE(service.blocked.load(), 1); // the stop returned while the request still ran
    QVERIFY(client.waitForClose());
    QCOMPARE(service.liveSessions.load(), 1); // held by the running request

    service.openGate();
    QTRY_COMPARE(service.liveSessions.load(), 0); // its session goes once it has finished
    QCOMPARE(service.liveObjects.load(), 0);
}

// Sign-ons run in a lane of their own beside the workers, with room for a few at a time:
// while they are all busy, a further one is refused at once with 5017, and the other
// requests go on, on the network thread and on the workers alike.
void TestParallelSessions::passwordChecksHaveALaneOfTheirOwn()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.passwordChecks = 1; // one running,
    limits.waitingPasswordChecks = 1; // one waiting
    limits.workerThreads = 1;
    ServerThread server(service, limits);
    std::vector<std::unique_ptr<RawClient>> guessing;
    for (int i = 0; i < 2; ++i) {
        guessing.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(guessing.back()->hello());
        guessing.back()->send(Request::signOn(u"1"_s, u"X"_s, u"gate"_s));
    }
    QVERIFY(service.waitForBlocked(1));
    QTRY_COMPARE(server.passwordChecksWaiting(), 1); // the second guess, not the one below, waits

    // The refusal comes at once; the session's next request is read a while later, so
    // that asking again at once cannot turn refusals into a flood.
    RawClient turnedAway(server.port());
    QVERIFY(turnedAway.hello());
    const qint64 own = turnedAway.newObject();
    QElapsedTimer sent;
    sent.start();
    turnedAway.sendBytes(frameOf(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s))
                         + frameOf(Request::call(own, u"Quick"_s, {u"danach"_s})));
    const auto refused = turnedAway.answer(Op::SignOn);
    QVERIFY(refused);
    QCOMPARE(refused->errorNumber, qint64(korvexd::TooManyAttempts));
    QVERIFY(refused->description.contains(u"gleichzeitig"_s));
    QCOMPARE(turnedAway.answer(Op::Call)->value, QVariant(u"danach"_s));
    QVERIFY2(sent.elapsed() >= 200, qPrintable(QString::number(sent.elapsed()))); // 250 ms, on a coarse timer

    RawClient other(server.port());
    QVERIFY(other.hello());
    const qint64 handle = other.newObject();
    QCOMPARE(other.call(handle, u"Echo"_s, {u"Arbeiter"_s}), QVariant(u"Arbeiter"_s));
    QCOMPARE(other.call(handle, u"Quick"_s, {u"Netz"_s}), QVariant(u"Netz"_s));

    service.openGate();
    for (const auto& client : guessing)
        QCOMPARE(client->answer(Op::SignOn)->errorNumber, qint64(korvexd::SignOnRefused));
    QCOMPARE(service.passwordChecks.load(), 2); // both ran in the lane, the refused one not at all
    QCOMPARE(turnedAway.request(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s))->errorNumber,
             qint64(korvexd::SignOnRefused)); // room again
}

QTEST_GUILESS_MAIN(TestParallelSessions)
#include "tst_parallelsessions.moc"
