// The database client over TCP: against korvexd's network layer with a stand-in
// service, against servers that are dead, silent or go away, and against the real
// korvexd when it is built.
#include "FakeService.h"
#include "ServerThread.h"

#include "db/core/KorvexError.h"
#include "db/net/ConnectionString.h"
#include "db/net/TcpDbFactory.h"

#include <QTcpServer>
#include <QtTest>

using korvex::KorvexError;
using korvex::TcpDbFactory;
using korvex::TcpTimeouts;
using korvex::test::FakeService;
using korvex::test::ServerThread;

namespace {

// Short limits keep the failure tests quick.
const TcpTimeouts quick{1000, 1000};

// Runs the statement and returns the number of the KorvexError it raised (0: none).
template <typename F>
int errorOf(F&& statement)
{
    // Only KorvexError is caught; any other exception passes through to the caller.
    try {
        statement();
    } catch (const KorvexError& e) {
        return e.number();
    }
    return 0;
}

// korvexd's network layer over a stand-in service on loopback, and a client for it.
struct Served {
    // rowBatch lets a test choose how many result rows one fetch brings; the quick limits are the
    // default.
    explicit Served(const TcpTimeouts& timeouts = quick, int rowBatch = TcpDbFactory::DefaultRowBatch)
        : factory(timeouts, {}, rowBatch)
    {
    }
    // Returns false for an unreachable server, but some refusals throw instead, as
    // refusedHelloIsRaised shows.
    bool connect() { return factory.connect(server.connectionString()); }

    // Declaration order matters. service is built before the server that is handed it, and members
    // are destroyed in reverse, so the client goes first, then the server thread, and the service
    // outlives both.
    FakeService service;
    ServerThread server{service};
    TcpDbFactory factory;
};

} // namespace

class TestTcpDbFactory final : public QObject {
    Q_OBJECT

private slots:
    void connectionStrings_data();
    void connectionStrings();

    void callsReachTheServer();
    void unicodeTravelsUnchanged_data();
    void unicodeTravelsUnchanged();
    void resultSetRows();
    void resultSetRowsInBatches_data();
    void resultSetRowsInBatches();
    void serverErrorsAreRaised();
    void valueThatCannotTravelIsRaised();
    void refusedHelloIsRaised();
    void droppedObjectIsClosedOnServer();

    void deadPortGivesFalse();
    void silentServerTimesOut();
    void slowAnswerDropsTheConnection();
    void serverGoingAwayIsNoticed();
    void objectsOfAnEndedConnectionFail();
    void operationsWithoutConnectionFail();
};

void TestTcpDbFactory::connectionStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("nameSpace");
    // The form is cn_iptcp:host[port]:namespace. The rows show that host and namespace must be
    // non-empty and that the port must lie between 1 and 65535.
    QTest::newRow("default") << QStringLiteral("cn_iptcp:127.0.0.1[1973]:KORVEX") << true << QStringLiteral("127.0.0.1") << 1973 << QStringLiteral("KORVEX");
    QTest::newRow("host name") << QStringLiteral("cn_iptcp:kassa-server[40000]:USER") << true << QStringLiteral("kassa-server") << 40000 << QStringLiteral("USER");
    QTest::newRow("no port") << QStringLiteral("cn_iptcp:host[]:KORVEX") << false << QString() << 0 << QString();
    QTest::newRow("port 0") << QStringLiteral("cn_iptcp:host[0]:KORVEX") << false << QString() << 0 << QString();
    QTest::newRow("port too big") << QStringLiteral("cn_iptcp:host[65536]:KORVEX") << false << QString() << 0 << QString();
    QTest::newRow("no host") << QStringLiteral("cn_iptcp:[1973]:KORVEX") << false << QString() << 0 << QString();
    QTest::newRow("no namespace") << QStringLiteral("cn_iptcp:host[1973]:") << false << QString() << 0 << QString();
    QTest::newRow("other prefix") << QStringLiteral("http://host[1973]:KORVEX") << false << QString() << 0 << QString();
    QTest::newRow("empty") << QString() << false << QString() << 0 << QString();
}

void TestTcpDbFactory::connectionStrings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto target = korvex::parseConnectionString(text);
    QCOMPARE(bool(target), valid);
    // Host, port and namespace are fetched only for valid rows; invalid rows end after the bool
    // check.
    if (!target)
        return;
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, nameSpace);
    QCOMPARE(target->host, host);
    QCOMPARE(int(target->port), port);
    QCOMPARE(target->nameSpace, nameSpace);
}

void TestTcpDbFactory::callsReachTheServer()
{
    Served s;
    // The structured binding names the three members in declaration order; this works because all
    // of them are public.
    auto& [service, server, factory] = s;
    QVERIFY2(s.connect(), qPrintable(factory.lastError()));
    QVERIFY(factory.isConnected());

    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    object->setProperty(QStringLiteral("ip"), QStringLiteral("10.0.0.1"));
    QCOMPARE(object->property(QStringLiteral("ip")), QVariant(QStringLiteral("10.0.0.1")));
    // The Describe reply lists each argument's type and value in order, showing that a string, an
    // int, a bool and a null QVariant each keep their kind on the way over.
    QCOMPARE(object->call(QStringLiteral("Describe"), {QStringLiteral("1"), 2, false, QVariant()}),
             QVariant(QStringLiteral("text:1,int:2,bool:false,null")));
    object->save();
    // saves is a counter on the service, and one save call must reach it exactly once.
    QCOMPARE(service.saves.load(), 1);
    object->close();

    auto stored = factory.openObject(QStringLiteral("Test.Stored"), QStringLiteral("1"));
    QCOMPARE(stored->property(QStringLiteral("id")), QVariant(QStringLiteral("1")));

    factory.disconnect();
    QVERIFY(!factory.isConnected());
    // QTRY_COMPARE polls because the server thread ends the session after the client has already
    // returned from disconnect.
    QTRY_COMPARE(service.liveSessions.load(), 0);
}

void TestTcpDbFactory::unicodeTravelsUnchanged_data()
{
    QTest::addColumn<QString>("text");
    // The rows carry characters that the row names treat as separators, and characters outside
    // Latin-1. All of them must come back unchanged, both through a call and through a property.
    QTest::newRow("list separator 255") << QStringLiteral("A") + QChar(0xFF) + QStringLiteral("B") + QChar(0xFF);
    QTest::newRow("umlauts") << QStringLiteral("Äpfel, Öl, Übermaß, süß");
    QTest::newRow("o tilde") << QStringLiteral("õ");
    QTest::newRow("field separators") << QStringLiteral("1`Name|x;y\nz");
    QTest::newRow("beyond latin-1") << QStringLiteral("€ \u2603");
}

void TestTcpDbFactory::unicodeTravelsUnchanged()
{
    QFETCH(QString, text);
    Served s;
    auto& factory = s.factory;
    QVERIFY(s.connect());
    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    QCOMPARE(object->call(QStringLiteral("Echo"), {text}), QVariant(text));
    object->setProperty(QStringLiteral("t"), text);
    QCOMPARE(object->property(QStringLiteral("t")).toString(), text);
}

void TestTcpDbFactory::resultSetRows()
{
    Served s;
    auto& factory = s.factory;
    QVERIFY(s.connect());
    auto rows = factory.createResultSet(QStringLiteral("Test.Rows"), QStringLiteral("Range"));
    rows->execute({2});
    QVERIFY(rows->next());
    // Columns are numbered from 1. Range with argument 2 yields two rows, each with a count, a
    // text and a bool column.
    QCOMPARE(rows->column(2), QVariant(QStringLiteral("Zeile 1")));
    QVERIFY(rows->next());
    QCOMPARE(rows->column(1), QVariant(qint64(2)));
    QCOMPARE(rows->column(3), QVariant(true));
    QVERIFY(!rows->next());
    rows->close();
}

void TestTcpDbFactory::resultSetRowsInBatches_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("requests"); // execute and reading every column of every row
    // Row by row (batch 0), each next and each column read is its own request: 1 execute, 8 next
    // calls (7 rows plus the one that finds the end) and 7 rows times 4 columns, 36 in all.
    QTest::newRow("row by row") << 0 << 7 << 1 + 8 + 7 * 4;
    // With batches of 3, seven rows come as 3, 3 and 1, so three fetches follow the execute.
    QTest::newRow("batches of 3") << 3 << 7 << 1 + 3;
    // Six rows fill two batches exactly. A full batch does not tell the client that no rows
    // follow, so a third, empty fetch is still needed.
    QTest::newRow("batches of 3, ending on a full batch") << 3 << 6 << 1 + 3;
    QTest::newRow("one batch") << TcpDbFactory::DefaultRowBatch << 7 << 1 + 1;
    QTest::newRow("one batch, 1000 rows") << TcpDbFactory::DefaultRowBatch << 1000 << 1 + 1;
    // Even with no rows, one fetch is made to learn that the set is empty.
    QTest::newRow("no rows") << TcpDbFactory::DefaultRowBatch << 0 << 1 + 1;
}

// Whether rows come one request at a time or in batches, the caller reads the same;
// a batch costs one round trip however many rows it holds.
void TestTcpDbFactory::resultSetRowsInBatches()
{
    QFETCH(int, batch);
    QFETCH(int, count);
    QFETCH(int, requests);
    Served s(quick, batch);
    QVERIFY(s.connect());
    auto rows = s.factory.createResultSet(QStringLiteral("Test.Rows"), QStringLiteral("Range"));
    // Reading a column before execute raises 5009. This request happens before the count is taken,
    // so it is not counted.
    QCOMPARE(errorOf([&] { rows->column(1); }), 5009); // before execute

    const qint64 before = s.factory.requestCount();
    rows->execute({count});
    for (int row = 1; row <= count; ++row) {
        QVERIFY(rows->next());
        QCOMPARE(rows->column(1), QVariant(qint64(row)));
        QCOMPARE(rows->column(2), QVariant(QStringLiteral("Zeile %1").arg(row)));
        // Row n holds n, the text Zeile n, true for even n, and a null fourth column, so every
        // value is checked against its row number.
        QCOMPARE(rows->column(3), QVariant(row % 2 == 0));
        QCOMPARE(rows->column(4), QVariant());
    }
    QVERIFY(!rows->next());
    QCOMPARE(s.factory.requestCount() - before, qint64(requests));

    // Once past the end, next keeps returning false and column reads raise 5009 again; a new
    // execute starts over.
    QVERIFY(!rows->next()); // past the end it stays there
    QCOMPARE(errorOf([&] { rows->column(1); }), 5009);
    rows->execute({2});
    QVERIFY(rows->next());
    // With four columns, both 0 and 5 are out of range and raise 5006.
    QCOMPARE(errorOf([&] { rows->column(5); }), 5006);
    QCOMPARE(errorOf([&] { rows->column(0); }), 5006);
    rows->close();
}

void TestTcpDbFactory::serverErrorsAreRaised()
{
    Served s;
    auto& factory = s.factory;
    QVERIFY(s.connect());
    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    try {
        object->call(QStringLiteral("Fail"), {4711, QStringLiteral("Fehler im Dienst")});
        QFAIL("no error raised");
    } catch (const KorvexError& e) {
        // The number and description arrive as the service set them.
        QCOMPARE(e.number(), 4711);
        QCOMPARE(e.description(), QStringLiteral("Fehler im Dienst"));
    }
    // Opening a stored object that does not exist raises 5002.
    QCOMPARE(errorOf([&] { factory.openObject(QStringLiteral("Test.Stored"), QStringLiteral("9")); }), 5002);
    // An error answer leaves the connection in use.
    QVERIFY(factory.isConnected());
    QCOMPARE(object->call(QStringLiteral("Echo"), {1}), QVariant(qint64(1)));
}

void TestTcpDbFactory::valueThatCannotTravelIsRaised()
{
    Served s;
    auto& factory = s.factory;
    QVERIFY(s.connect());
    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    // The double 1.5 is rejected with ProtocolViolation, and the connection stays usable, as the
    // following call shows.
    QCOMPARE(errorOf([&] { object->call(QStringLiteral("Echo"), {1.5}); }), int(KorvexError::ProtocolViolation));
    QVERIFY(factory.isConnected());
    QCOMPARE(object->call(QStringLiteral("Echo"), {QStringLiteral("ok")}), QVariant(QStringLiteral("ok")));
}

void TestTcpDbFactory::refusedHelloIsRaised()
{
    Served s;
    auto& factory = s.factory;
    // A refused hello throws 5013 rather than returning false like an unreachable port does.
    QCOMPARE(errorOf([&] { factory.connect(s.server.connectionString(QStringLiteral("GIBTESNICHT"))); }), 5013);
    QVERIFY(!factory.isConnected());
}

void TestTcpDbFactory::droppedObjectIsClosedOnServer()
{
    Served s;
    auto& factory = s.factory;
    QVERIFY(s.connect());
    // The returned object is a temporary destroyed at the end of this statement. The plain
    // QCOMPARE below relies on its close reaching the service before the second newObject is
    // answered.
    factory.newObject(QStringLiteral("Test.Echo")); // dropped at once without close()
    auto kept = factory.newObject(QStringLiteral("Test.Echo"));
    QCOMPARE(s.service.liveObjects.load(), 1);
}

void TestTcpDbFactory::deadPortGivesFalse()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port, and closing the probe leaves that port with nothing
    // listening.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    TcpDbFactory factory(quick);
    QVERIFY(!factory.connect(QStringLiteral("cn_iptcp:127.0.0.1[%1]:KORVEX").arg(port)));
    QVERIFY(!factory.lastError().isEmpty());
    QVERIFY(!factory.isConnected());
    // A text that does not parse as a connection string also gives false and an error text instead
    // of throwing.
    QVERIFY(!factory.connect(QStringLiteral("kein Verbindungstext")));
    QVERIFY(!factory.lastError().isEmpty());
}

void TestTcpDbFactory::silentServerTimesOut()
{
    // Accepts connections (the kernel does) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    TcpDbFactory factory(quick);
    // The kernel completes the TCP handshake for a listening socket, so connect sees no refusal.
    // It fails only when no answer arrives within the limit, which lastError names.
    QVERIFY(!factory.connect(QStringLiteral("cn_iptcp:127.0.0.1[%1]:KORVEX").arg(silent.serverPort())));
    QVERIFY2(factory.lastError().contains(QStringLiteral("nicht innerhalb")), qPrintable(factory.lastError()));
    QVERIFY(!factory.isConnected());
}

void TestTcpDbFactory::slowAnswerDropsTheConnection()
{
    // The second limit is 200 and the service sleeps 600 on this call, so the answer arrives too
    // late.
    Served s(TcpTimeouts{1000, 200});
    auto& factory = s.factory;
    QVERIFY(s.connect());
    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    QCOMPARE(errorOf([&] { object->call(QStringLiteral("Sleep"), {600}); }), int(KorvexError::Timeout));
    // The late answer must never be taken for another request's: the connection is gone.
    QVERIFY(!factory.isConnected());
    QCOMPARE(errorOf([&] { object->call(QStringLiteral("Echo"), {1}); }), int(KorvexError::NotConnected));
}

void TestTcpDbFactory::serverGoingAwayIsNoticed()
{
    FakeService service;
    auto server = std::make_unique<ServerThread>(service);
    TcpDbFactory factory(quick);
    QVERIFY(factory.connect(server->connectionString()));
    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    // Destroying the ServerThread stops the server while the client still holds a connection and
    // an object.
    server.reset();
    // The client notices the lost connection on its own, so the test polls.
    QTRY_VERIFY(!factory.isConnected());
    const int error = errorOf([&] { object->call(QStringLiteral("Echo"), {1}); });
    // Which of the two errors appears depends on whether the client had already marked itself
    // disconnected when the call began.
    QVERIFY2(error == KorvexError::NotConnected || error == KorvexError::ConnectionLost, qPrintable(QString::number(error)));
}

void TestTcpDbFactory::objectsOfAnEndedConnectionFail()
{
    Served s;
    auto& factory = s.factory;
    QVERIFY(s.connect());
    auto old = factory.newObject(QStringLiteral("Test.Echo"));
    // Connecting again while connected starts a new session; objects of the old session are not
    // carried over.
    QVERIFY(s.connect());
    // Handle 1 exists in the new session too, but the old object belongs to the old one.
    auto fresh = factory.newObject(QStringLiteral("Test.Echo"));
    // The old object fails with NotConnected even though the new session has an object with the
    // same handle, so the call cannot reach the wrong object.
    QCOMPARE(errorOf([&] { old->call(QStringLiteral("Echo"), {1}); }), int(KorvexError::NotConnected));
    QCOMPARE(fresh->call(QStringLiteral("Echo"), {2}), QVariant(qint64(2)));
}

void TestTcpDbFactory::operationsWithoutConnectionFail()
{
    TcpDbFactory factory(quick);
    QVERIFY(!factory.isConnected());
    // Without a connection, newObject, openObject and createResultSet all raise NotConnected
    // rather than returning an object.
    QCOMPARE(errorOf([&] { factory.newObject(QStringLiteral("KX.Windows")); }), int(KorvexError::NotConnected));
    QCOMPARE(errorOf([&] { factory.openObject(QStringLiteral("KX.KassaSW"), QStringLiteral("1")); }), int(KorvexError::NotConnected));
    QCOMPARE(errorOf([&] { factory.createResultSet(QStringLiteral("KX.KassaSW"), QStringLiteral("ConnStrg")); }),
             int(KorvexError::NotConnected));
    factory.disconnect(); // harmless when not connected
}

QTEST_GUILESS_MAIN(TestTcpDbFactory)
#include "tst_tcpdbfactory.moc"
