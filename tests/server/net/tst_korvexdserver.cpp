// korvexd's network layer over real loopback connections, with a stand-in service:
// the hello, every operation, and the errors that answer instead of a result.
#include "FakeService.h"
#include "RawClient.h"
#include "ServerThread.h"

#include "protocol/Protocol.h"

#include <QtTest>

using namespace korvex::protocol;
using korvex::test::FakeService;
using korvex::test::ServerThread;

// Declaring the metatype lets Request be used as a QTest data column in the _data functions below.
Q_DECLARE_METATYPE(korvex::protocol::Request)

class TestKorvexdServer final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and cleanup after it. Every test therefore gets
    // a fresh service and server, and its first session and first handle are both numbered 1.
    void init();
    void cleanup();

    void helloAnswersVersion();
    void helloRefusals_data();
    void helloRefusals();
    void objectOperations();
    void storedObjectAndUnicodeId();
    void resultSetWalk();
    void errorsAnswerAndSessionGoesOn_data();
    void errorsAnswerAndSessionGoesOn();
    void clientTextCannotFloodOrForgeTheLog();
    void pipelinedRequestsAnsweredInOrder();
    void callsAnsweredAtOnceKeepTheirTurn();
    void sessionsAreSeparate();
    void closingReleasesEverything();

private:
    // The server is built on a reference to this service, so the service must outlive it; cleanup
    // resets the server first for that reason.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<ServerThread> m_server;
};

void TestKorvexdServer::init()
{
    m_service = std::make_unique<FakeService>();
    m_server = std::make_unique<ServerThread>(*m_service);
    // A port of 0 means the server thread never started listening.
    QVERIFY(m_server->port() != 0);
}

void TestKorvexdServer::cleanup()
{
    m_server.reset();
    m_service.reset();
}

void TestKorvexdServer::helloAnswersVersion()
{
    RawClient client(m_server->port());
    const auto answer = client.request(Request::hello(QStringLiteral("KORVEX"), Version));
    QVERIFY(answer);
    QVERIFY(answer->ok());
    // A hello that is accepted answers with the very protocol version the client sent.
    QCOMPARE(answer->version, Version);
    QVERIFY(answer->server.startsWith(QStringLiteral("korvexd")));
    QVERIFY(m_server->waitForLog(QStringLiteral("session 1 started from 127.0.0.1:")));
}

void TestKorvexdServer::helloRefusals_data()
{
    QTest::addColumn<Request>("first");
    QTest::addColumn<int>("error");
    QTest::newRow("unknown namespace") << Request::hello(QStringLiteral("USER"), Version) << int(korvexd::UnknownNamespace);
    // The namespace match is case-sensitive, so "korvex" is refused as unknown.
    QTest::newRow("namespace case differs") << Request::hello(QStringLiteral("korvex"), Version) << int(korvexd::UnknownNamespace);
    QTest::newRow("other version") << Request::hello(QStringLiteral("KORVEX"), Version + 1) << int(korvexd::VersionMismatch);
    QTest::newRow("request before hello") << Request::newObject(QStringLiteral("Test.Echo")) << int(korvexd::BadRequest);
}

// Every refusal is answered once, with a number and a description, before the server closes the
// connection. No session is ever opened in the service.
void TestKorvexdServer::helloRefusals()
{
    QFETCH(Request, first);
    QFETCH(int, error);
    RawClient client(m_server->port());
    const auto answer = client.request(first);
    QVERIFY(answer);
    QCOMPARE(answer->errorNumber, error);
    QVERIFY(!answer->description.isEmpty());
    QVERIFY(client.waitForClose());
    QVERIFY(m_server->waitForLog(QStringLiteral("session 1 error: refused")));
    QCOMPARE(m_service->openedSessions.load(), 0);
}

void TestKorvexdServer::objectOperations()
{
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    const qint64 handle = client.newObject();
    QVERIFY(handle > 0);

    // The text mixes umlauts, õ, U+00FF, '|', '`' and a line feed, and must come back from get
    // exactly as it was set.
    const QString text = QStringLiteral("Größe õ") + QChar(0xFF) + QStringLiteral("Straße|`\n");
    QVERIFY(client.request(Request::set(handle, QStringLiteral("Name"), text))->ok());
    QCOMPARE(client.request(Request::get(handle, QStringLiteral("Name")))->value, QVariant(text));

    // One argument of each kind a value can have on the wire: text, integer, boolean and null.
    const QVariantList args{QStringLiteral("a"), qint64(-7), true, QVariant(), text};
    QCOMPARE(client.call(handle, QStringLiteral("Describe"), args),
             QVariant(QStringLiteral("text:a,int:-7,bool:true,null,text:") + text));
    // 2^40 does not fit in 32 bits, so this shows integers travel as 64-bit values.
    QCOMPARE(client.call(handle, QStringLiteral("Echo"), {qint64(1) << 40}), QVariant(qint64(1) << 40));

    QVERIFY(client.request(Request::save(handle))->ok());
    QCOMPARE(m_service->saves.load(), 1);
    QVERIFY(client.request(Request::close(handle))->ok());
    // Once closed, a handle is unknown to the session, and using it again gives an error answer.
    QCOMPARE(client.request(Request::get(handle, QStringLiteral("Name")))->errorNumber, qint64(korvexd::UnknownHandle));
}

void TestKorvexdServer::storedObjectAndUnicodeId()
{
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    // The id contains two '|' and a non-ASCII letter, and must reach the object unchanged.
    const auto opened = client.request(Request::open(QStringLiteral("Test.Stored"), QStringLiteral("2||ä")));
    QVERIFY(opened && opened->ok());
    QCOMPARE(client.request(Request::get(opened->handle, QStringLiteral("id")))->value, QVariant(QStringLiteral("2||ä")));
}

// Range executed with 3 gives three rows. Columns count from 1 and hold the number, "Zeile n",
// whether n is even, and a null.
void TestKorvexdServer::resultSetWalk()
{
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    const auto query = client.request(Request::createQuery(QStringLiteral("Test.Rows"), QStringLiteral("Range")));
    QVERIFY(query && query->ok());
    const qint64 rs = query->handle;
    QVERIFY(client.request(Request::execute(rs, {qint64(3)}))->ok());
    for (qint64 row = 1; row <= 3; ++row) {
        QCOMPARE(client.request(Request::next(rs))->value, QVariant(true));
        QCOMPARE(client.request(Request::column(rs, 1))->value, QVariant(row));
        QCOMPARE(client.request(Request::column(rs, 2))->value, QVariant(QStringLiteral("Zeile %1").arg(row)));
        QCOMPARE(client.request(Request::column(rs, 3))->value, QVariant(row % 2 == 0));
        QCOMPARE(client.request(Request::column(rs, 4))->value, QVariant());
    }
    // After the last row, next answers false, and it keeps answering false when called again.
    QCOMPARE(client.request(Request::next(rs))->value, QVariant(false));
    QCOMPARE(client.request(Request::next(rs))->value, QVariant(false));
}

void TestKorvexdServer::errorsAnswerAndSessionGoesOn_data()
{
    // Handle 1 is a Test.Echo object, handle 2 a Test.Rows result set (not executed).
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("error");
    QTest::newRow("unknown class") << Request::newObject(QStringLiteral("KX.Nix")) << int(korvexd::UnknownClass);
    QTest::newRow("unknown id") << Request::open(QStringLiteral("Test.Stored"), QStringLiteral("3")) << int(korvexd::UnknownObject);
    QTest::newRow("unknown property") << Request::get(1, QStringLiteral("Nix")) << int(korvexd::UnknownProperty);
    QTest::newRow("unknown method") << Request::call(1, QStringLiteral("Nix"), {}) << int(korvexd::UnknownMethod);
    QTest::newRow("unknown query") << Request::createQuery(QStringLiteral("Test.Rows"), QStringLiteral("Nix")) << int(korvexd::UnknownQuery);
    // A number the service raises reaches the client unchanged, here 4711.
    QTest::newRow("service error") << Request::call(1, QStringLiteral("Fail"), {qint64(4711), QStringLiteral("kaputt")}) << 4711;
    QTest::newRow("service crash") << Request::call(1, QStringLiteral("Crash"), {}) << int(korvexd::InternalError);
    QTest::newRow("value that cannot travel") << Request::call(1, QStringLiteral("Double"), {}) << int(korvexd::InternalError);
    QTest::newRow("unknown handle") << Request::get(99, QStringLiteral("x")) << int(korvexd::UnknownHandle);
    QTest::newRow("negative handle") << Request::save(-1) << int(korvexd::UnknownHandle);
    QTest::newRow("object used as result set") << Request::next(1) << int(korvexd::BadRequest);
    QTest::newRow("result set used as object") << Request::get(2, QStringLiteral("x")) << int(korvexd::BadRequest);
    // Columns count from 1, so 0 is a bad argument.
    QTest::newRow("column zero") << Request::column(2, 0) << int(korvexd::BadArguments);
    // The result set at handle 2 was never executed nor advanced, so there is no current row to
    // read.
    QTest::newRow("column before next") << Request::column(2, 1) << int(korvexd::NoCurrentRow);
    QTest::newRow("execute with text") << Request::execute(2, {QStringLiteral("drei")}) << int(korvexd::BadArguments);
    QTest::newRow("second hello") << Request::hello(QStringLiteral("KORVEX"), Version) << int(korvexd::BadRequest);
}

void TestKorvexdServer::errorsAnswerAndSessionGoesOn()
{
    QFETCH(Request, request);
    QFETCH(int, error);
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    // The fresh server from init makes the first two handles of this session 1 and 2, as the data
    // rows expect.
    QCOMPARE(client.newObject(), qint64(1));
    QCOMPARE(client.request(Request::createQuery(QStringLiteral("Test.Rows"), QStringLiteral("Range")))->handle, qint64(2));

    const auto answer = client.request(request);
    QVERIFY(answer);
    QVERIFY(!answer->ok());
    QCOMPARE(answer->errorNumber, qint64(error));
    QVERIFY(!answer->description.isEmpty());
    QVERIFY(m_server->waitForLog(QStringLiteral("session 1 error: ")));

    // After any of the errors, the same session still answers a normal call.
    QCOMPARE(client.call(1, QStringLiteral("Echo"), {QStringLiteral("noch da")}), QVariant(QStringLiteral("noch da")));
}

// A name of a megabyte with line feeds in it: the error is answered in full, but the
// log gets one short line, and nothing that reads like a line of its own.
void TestKorvexdServer::clientTextCannotFloodOrForgeTheLog()
{
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    const qint64 handle = client.newObject();
    // The name embeds a line feed, a forged session line and a carriage return, then 900 × 1024
    // 'x' characters.
    const QString name = QStringLiteral("Nix\nsession 7 ended after 0 requests: forged\r") + QString(900 * 1024, u'x');
    const auto answer = client.request(Request::get(handle, name));
    QVERIFY(answer);
    QCOMPARE(answer->errorNumber, qint64(korvexd::UnknownProperty));
    // The client gets the whole name back in the description; only the log copy is shortened.
    QVERIFY(answer->description.contains(name));
    QVERIFY(m_server->waitForLog(QStringLiteral("session 1 error: ")));

    // Every log line stays below 1000 characters and holds no line break.
    for (const QString& line : m_server->log()) {
        QVERIFY2(line.size() < 1000, qPrintable(line.left(100)));
        QVERIFY(!line.contains(u'\n') && !line.contains(u'\r'));
    }
    // In the log, the line feed and carriage return appear as spaces, so the forged text stays
    // inside the error line.
    QVERIFY(m_server->waitForLog(QStringLiteral("Nix session 7 ended after 0 requests: forged xxx")));
    // The shortened name in the log ends with a note that closes with " characters)".
    QVERIFY(m_server->waitForLog(QStringLiteral(" characters)")));
}

void TestKorvexdServer::pipelinedRequestsAnsweredInOrder()
{
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    const qint64 handle = client.newObject();
    QByteArray bytes;
    // All 50 requests go out in one write before any answer is read, so the server has them queued
    // at once.
    for (int i = 0; i < 50; ++i)
        bytes += encodeFrame(*encodeRequest(Request::call(handle, QStringLiteral("Echo"), {qint64(i)})));
    client.sendBytes(bytes);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(client.answer(Op::Call)->value, QVariant(qint64(i)));
}

// Calls an object answers at once (on the network thread) and calls that run on a worker,
// pipelined in turn: every answer in request order, and never two calls of the session
// at once.
void TestKorvexdServer::callsAnsweredAtOnceKeepTheirTurn()
{
    RawClient client(m_server->port());
    QVERIFY(client.hello());
    const qint64 handle = client.newObject();
    QByteArray bytes;
    for (int i = 0; i < 60; ++i) {
        // Every third call (i = 0, 3, …) is Echo, and the other 40 are Quick.
        const QString method = i % 3 == 0 ? QStringLiteral("Echo") : QStringLiteral("Quick");
        bytes += encodeFrame(*encodeRequest(Request::call(handle, method, {qint64(i)})));
    }
    // A Quick call with no argument is answered with BadArguments, and a handle never created with
    // UnknownHandle. The closing Echo shows errors keep their place in the order.
    bytes += encodeFrame(*encodeRequest(Request::call(handle, QStringLiteral("Quick"), {})));
    bytes += encodeFrame(*encodeRequest(Request::call(handle + 1, QStringLiteral("Quick"), {qint64(1)})));
    bytes += encodeFrame(*encodeRequest(Request::call(handle, QStringLiteral("Echo"), {QStringLiteral("end")})));
    client.sendBytes(bytes);
    for (int i = 0; i < 60; ++i)
        QCOMPARE(client.answer(Op::Call)->value, QVariant(qint64(i)));
    QCOMPARE(client.answer(Op::Call)->errorNumber, int(korvexd::BadArguments));
    QCOMPARE(client.answer(Op::Call)->errorNumber, int(korvexd::UnknownHandle));
    QCOMPARE(client.answer(Op::Call)->value, QVariant(QStringLiteral("end")));
    // The service saw the loop's 40 Quick calls, and no two calls of the session ever ran at the
    // same time.
    QCOMPARE(m_service->quickCalls.load(), 40);
    QCOMPARE(m_service->overlaps.load(), 0);
}

void TestKorvexdServer::sessionsAreSeparate()
{
    RawClient first(m_server->port());
    RawClient second(m_server->port());
    QVERIFY(first.hello());
    QVERIFY(second.hello());
    // Handles count per session.
    QCOMPARE(first.newObject(), qint64(1));
    QCOMPARE(second.newObject(), qint64(1));
    // A variable set in the first session is not visible in the second one, which has its own
    // handle 1.
    first.call(1, QStringLiteral("SetVar"), {QStringLiteral("FIRMA"), QStringLiteral("1")});
    QCOMPARE(first.call(1, QStringLiteral("GetVar"), {QStringLiteral("FIRMA")}), QVariant(QStringLiteral("1")));
    QCOMPARE(second.call(1, QStringLiteral("GetVar"), {QStringLiteral("FIRMA")}), QVariant());
}

void TestKorvexdServer::closingReleasesEverything()
{
    {
        RawClient client(m_server->port());
        QVERIFY(client.hello());
        client.newObject();
        client.newObject();
        QCOMPARE(m_service->liveObjects.load(), 2);
    }
    // The three requests are the hello and the two newObject calls. Closing the connection must
    // release both objects and the service session, and the server must hold no session
    // afterwards.
    QVERIFY(m_server->waitForLog(QStringLiteral("ended after 3 requests in KORVEX: client closed the connection")));
    QCOMPARE(m_service->liveObjects.load(), 0);
    QCOMPARE(m_service->liveSessions.load(), 0);
    QCOMPARE(m_server->sessionCount(), 0);
}

// A QCoreApplication event loop is enough for the loopback sockets these tests use.
QTEST_GUILESS_MAIN(TestKorvexdServer)
#include "tst_korvexdserver.moc"
