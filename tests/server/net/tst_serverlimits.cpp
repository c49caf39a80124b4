// korvexd's defences, over real loopback connections with a stand-in service: bad
// frames end only their own session, deadlines and limits hold, many sessions are
// served at once, and a client that stops reading stalls nobody else.
#include "FakeService.h"
#include "RawClient.h"
#include "ServerThread.h"

#include "db/protocol/Protocol.h"
#include "net/NetErrors.h"

#include <QCborMap>
#include <QtEndian>
#include <QtTest>

using namespace korvex::protocol;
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
    void idleSessionsEnd();
    void handleLimitPerSession();
    void sessionLimitRefusesWithReason();
    void manySessionsAtOnce();
    void clientThatStopsReadingStallsNobody();
};

void TestServerLimits::badFramesEndOnlyTheirSession_data()
{
    QTest::addColumn<bool>("afterHello");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");
    QTest::newRow("4 GiB header") << true << header(0xFFFFFFFFu) << QStringLiteral("frame of 4294967295 bytes announced");
    QTest::newRow("4 GiB header before hello") << false << header(0xFFFFFFFFu) << QStringLiteral("frame of 4294967295 bytes");
    QTest::newRow("one past the request limit") << true << header(4097) + QByteArray(4097, 'a') << QStringLiteral("frame of 4097 bytes announced, limit 4096");
    QTest::newRow("large frame before hello") << false << header(2000) + QByteArray(2000, 'a') << QStringLiteral("frame of 2000 bytes announced, limit 1024");
    QTest::newRow("garbage body") << true << encodeFrame("\xff\xfe garbage") << QStringLiteral("invalid CBOR");
    QTest::newRow("http request") << false << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << QStringLiteral("frame of 1195725856 bytes announced");
    QTest::newRow("trailing bytes") << true << encodeFrame(QCborMap{{QStringLiteral("op"), QStringLiteral("next")}}.toCborValue().toCbor() + "x")
                                    << QStringLiteral("1 bytes after the CBOR item");
    QTest::newRow("array body") << true << encodeFrame(QByteArray("\x82\x01\x02", 3)) << QStringLiteral("frame is not a map");
    QTest::newRow("empty frame") << true << header(0) << QStringLiteral("empty frame");
    QTest::newRow("bad request before hello") << false << frameOf(QCborMap{{QStringLiteral("op"), QStringLiteral("hallo")}})
                                              << QStringLiteral("unknown operation");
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
    QVERIFY(server.waitForLog(QStringLiteral("session 1 error: no hello within 200 ms")));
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

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_serverlimits.moc"
