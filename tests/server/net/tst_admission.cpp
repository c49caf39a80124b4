// Admission over real loopback connections with a stand-in service: connections that do
// not say hello (plain, or TLS with the handshake not even begun) have an allowance of
// their own that makes room by pushing out the oldest of the most crowded address, so
// they can never keep a client out; and what they log is limited per burst.
#include "FakeService.h"
#include "KorvexdProcess.h"
#include "RawClient.h"
#include "ServerThread.h"

#include "protocol/Protocol.h"
#include "service/Service.h"

#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using korvex::test::FakeService;
using korvex::test::KorvexdProcess;
using korvex::test::ServerThread;

namespace {

using Clients = std::vector<std::unique_ptr<RawClient>>;

// Connections from the given loopback addresses in turn, that never send a byte.
Clients silentConnections(quint16 port, int count, const QStringList& addresses)
{
    Clients clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<RawClient>(port, QHostAddress(addresses.at(i % addresses.size()))));
    return clients;
}

// Whether the server pushed the connection out: a plain one reads 5098 first, a TLS one
// (whose handshake never began) is just closed.
bool pushedOut(RawClient& client, bool tls)
{
    if (tls)
        return client.waitForClose(3000);
    const auto answer = client.answer(Op::Hello, 3000);
    return answer && answer->errorNumber == korvexd::TooManySessions && answer->description.contains(u"ohne Anmeldung"_s)
        && client.waitForClose(3000);
}

// Nothing came from the server within a short while: the connection still waits.
bool stillWaiting(RawClient& client)
{
    return !client.answer(Op::Hello, 200) && client.isConnected();
}

} // namespace

class TestAdmission final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectionsWithoutHelloHaveTheirOwnAllowance();
    void silentConnectionsCannotKeepAClientOut_data();
    void silentConnectionsCannotKeepAClientOut();
    void connectionLinesAreLimitedPerBurst();

private:
    QTemporaryDir m_dir;
    QSslConfiguration m_tls;
    QList<QSslCertificate> m_certificate;
};

void TestAdmission::initTestCase()
{
    const QString cert = m_dir.filePath(u"cert.pem"_s);
    const QString key = m_dir.filePath(u"key.pem"_s);
    QString error;
    QVERIFY2(KorvexdProcess::makeCertificate(cert, key, &error), qPrintable(error));
    m_certificate = QSslCertificate::fromPath(cert);
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setLocalCertificateChain(m_certificate);
    m_tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
}

// 40 connections that never say hello from two addresses: each address keeps its newest
// few waiting, and its older ones are pushed out (5098, closed) as the newer come;
// signed-on sessions and a hello from elsewhere are served all the while. When the
// allowance in all is full, the addresses waiting with the most make room, never the
// newcomers.
void TestAdmission::connectionsWithoutHelloHaveTheirOwnAllowance()
{
    FakeService service;
    korvexd::ServerLimits limits;
    limits.maxSessions = 3;
    limits.maxPreHello = 10;
    limits.maxPreHelloPerAddress = 4;
    ServerThread server(service, limits);
    RawClient signedOn(server.port());
    QVERIFY(signedOn.hello());
    const qint64 handle = signedOn.newObject();

    Clients flood = silentConnections(server.port(), 40, {u"127.0.0.10"_s, u"127.0.0.11"_s});
    for (int i = 0; i < 32; ++i)
        QVERIFY2(pushedOut(*flood[size_t(i)], false), qPrintable(QString::number(i)));
    for (int i = 32; i < 40; ++i)
        QVERIFY2(stillWaiting(*flood[size_t(i)]), qPrintable(QString::number(i)));
    QVERIFY(server.waitForLog(u"waited longest without hello"_s));

    QCOMPARE(signedOn.call(handle, u"Echo"_s, {u"weiter"_s}), QVariant(u"weiter"_s));
    RawClient newcomer(server.port(), QHostAddress(u"127.0.0.2"_s));
    QVERIFY(newcomer.hello());
    QVERIFY(newcomer.newObject() > 0);

    // 8 wait; four more from other addresses overfill the allowance in all by two: the
    // two crowded addresses give up their oldest, the newcomers all stay.
    Clients more = silentConnections(server.port(), 4, {u"127.0.0.20"_s, u"127.0.0.21"_s, u"127.0.0.22"_s, u"127.0.0.23"_s});
    QVERIFY(pushedOut(*flood[32], false));
    QVERIFY(pushedOut(*flood[33], false));
    for (const auto& waiting : more)
        QVERIFY(stillWaiting(*waiting));
    QCOMPARE(server.preHelloCount(), 10);

    // The waiting ones may still say hello, as far as session slots remain.
    QVERIFY(more.front()->hello());
    QVERIFY(!flood.back()->hello()); // the third slot is taken
}

void TestAdmission::silentConnectionsCannotKeepAClientOut_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS, no handshake begun") << true;
}

// The allowance is full of connections from four addresses that say nothing (over TLS
// that is a handshake in progress); a client from elsewhere connects, is served at
// once, and the oldest silent one had to go.
void TestAdmission::silentConnectionsCannotKeepAClientOut()
{
    QFETCH(bool, tls);
    FakeService service;
    korvexd::ServerLimits limits;
    limits.maxPreHello = 8;
    limits.maxPreHelloPerAddress = 2;
    ServerThread server(service, limits, tls ? std::optional(m_tls) : std::nullopt);
    Clients silent = silentConnections(server.port(), 8,
                                       {u"127.0.0.30"_s, u"127.0.0.31"_s, u"127.0.0.32"_s, u"127.0.0.33"_s});
    QTRY_COMPARE(server.preHelloCount(), 8);

    if (tls) {
        QSslSocket client;
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.bind(QHostAddress(u"127.0.0.2"_s));
        client.connectToHostEncrypted(u"127.0.0.1"_s, server.port());
        QVERIFY2(client.waitForEncrypted(5000), qPrintable(client.errorString()));
        client.write(encodeFrame(*encodeRequest(Request::hello(u"KORVEX"_s, Version))));
        FrameReader reader(MaxAnswerBody);
        QByteArray body;
        while (reader.next(&body) != FrameReader::Result::Frame) {
            QVERIFY(client.waitForReadyRead(5000));
            reader.append(client.readAll());
        }
        QString reason;
        const auto answer = decodeAnswer(body, Op::Hello, &reason);
        QVERIFY2(answer && answer->ok(), qPrintable(reason));
    } else {
        RawClient client(server.port(), QHostAddress(u"127.0.0.2"_s));
        QVERIFY(client.hello());
    }
    QVERIFY(pushedOut(*silent.front(), tls));
    for (size_t i = 1; i < silent.size(); ++i)
        QVERIFY(silent[i]->isConnected());
    QCOMPARE(server.preHelloCount(), 7);
}

// Connections that come and go before their hello as fast as a client can open them:
// the first lines of the burst are logged, the rest only summed up once it is over.
void TestAdmission::connectionLinesAreLimitedPerBurst()
{
    FakeService service;
    ServerThread server(service);
    for (int i = 0; i < 60; ++i)
        RawClient(server.port()).sendBytes(QByteArray()); // connects and goes at once
    QVERIFY(server.waitForLog(u"more lines about connections before their hello left out"_s, 10000));
    static const QRegularExpression connectionLine(u"^session \\d+ (started|ended)"_s);
    int logged = 0;
    for (const QString& line : server.log())
        logged += line.contains(connectionLine) ? 1 : 0;
    // 120 lines were due; a burst lets the first 10 of a second through (more only when the
    // machine was too slow to open the connections within a second).
    QVERIFY2(logged < 40, qPrintable(server.log().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestAdmission)
#include "tst_admission.moc"
