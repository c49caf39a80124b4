// The real korvexd binary: its command line, its start and stop, and that a bad client
// or a stop loses nothing.
#include "KorvexdProcess.h"
#include "RawClient.h"

#include "protocol/Protocol.h"
#include "service/Service.h"

#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QSslSocket>
#include <QtEndian>
#include <QtTest>

#include <csignal>

using namespace korvex::protocol;
using korvex::test::KorvexdProcess;

// Each slot starts the real korvexd, either through KorvexdProcess or as a bare QProcess for runs
// that must end by themselves. It then judges the server only by its exit code, its answers to
// RawClient or QSslSocket, and the text it logs.
class TestKorvexdProcess final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void servesAndLogsSessions();
    void stopsCleanlyOnSignal_data();
    void stopsCleanlyOnSignal();
    void committedWriteSurvivesStop();
    void hugeHeaderEndsOnlyThatSession();
    void helloRightAfterTheTlsHandshake();
    void keyOfAnotherCertificateIsRefusedAtStart();
    void setPasswordReadsStandardInput();
};

// Qt Test runs this once before any other slot, so a missing binary fails the whole run at once
// instead of failing each test at its first start.
void TestKorvexdProcess::initTestCase()
{
    // The build always makes korvexd: a missing one is a failure, never a skip.
    QVERIFY2(KorvexdProcess::available(), qPrintable(KorvexdProcess::binaryPath()));
}

// Each row gives the arguments, the expected exit code and a fragment that must show in the
// output; help and version exit with 0, every usage error with 2.
void TestKorvexdProcess::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--init-demo");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("korvexd 0.");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2 << QStringLiteral("bogus");
    // 70000 is above 65535, the highest TCP port, so the value is rejected even though it is a
    // well-formed number.
    QTest::newRow("port out of range") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")} << 2
                                       << QStringLiteral("--port");
    QTest::newRow("bad address") << QStringList{QStringLiteral("--listen"), QStringLiteral("irgendwo")} << 2
                                 << QStringLiteral("--listen");
    QTest::newRow("demo size without init")
        << QStringList{QStringLiteral("--demo-articles"), QStringLiteral("5")} << 2 << QStringLiteral("--init-demo");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("KORVEX")} << 2 << QStringLiteral("unerwartetes Argument");
}

// None of these argument sets gets as far as listening, so the process must end by itself; one
// that kept serving would fail the 10 s wait.
void TestKorvexdProcess::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess process;
    process.start(KorvexdProcess::binaryPath(), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), exitCode);
    // Standard output and standard error are joined, because the test only checks the text and not
    // which channel it went to.
    const QString printed = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

// Session numbers are given in connection order: the client that says hello is session 1, and the
// temporary client refused for the namespace "USER" is session 2.
void TestKorvexdProcess::servesAndLogsSessions()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    {
        RawClient client(server.port());
        QVERIFY(client.hello());
        // The RawClient here is a temporary, so its connection ends with this statement, right
        // after the refusal.
        const auto refused = RawClient(server.port()).request(Request::hello(QStringLiteral("USER"), Version));
        QCOMPARE(refused->errorNumber, qint64(korvexd::UnknownNamespace));
    }
    // The inner block has already closed session 1, so it ends with its one request (the hello)
    // logged before the stop; the log is read only once the process is gone.
    QVERIFY(server.stop());
    const QString log = server.log();
    QVERIFY2(log.contains(QStringLiteral("session 1 started from 127.0.0.1:")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("session 2 error: refused: unknown namespace \"USER\"")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("session 1 ended after 1 requests in KORVEX")), qPrintable(log));
}

// Both signals are expected to lead to the same orderly stop, and the log names the signal by its
// number.
void TestKorvexdProcess::stopsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestKorvexdProcess::stopsCleanlyOnSignal()
{
    QFETCH(int, signalNumber);
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    RawClient client(server.port()); // an open session does not hold the stop up
    QVERIFY(client.hello());
    QVERIFY2(server.stop(signalNumber), qPrintable(server.log()));
    QVERIFY(server.log().contains(QStringLiteral("stopping on signal %1").arg(signalNumber)));
    // The session still open is ended by the stop with the reason "server stopping", after its one
    // request, the hello.
    QVERIFY(server.log().contains(QStringLiteral("session 1 ended after 1 requests in KORVEX: server stopping")));
    QVERIFY(server.log().contains(QStringLiteral("stopped")));
}

// A name with non-ASCII characters is saved into a connection entry, then read back through a
// second process on the same file; this shows the write was on disk before the stop.
void TestKorvexdProcess::committedWriteSurvivesStop()
{
    const QString name = QStringLiteral("Filiale Süd õ Maß");
    KorvexdProcess::Options options;
    QString databasePath;
    {
        KorvexdProcess server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
        databasePath = server.databasePath();
        RawClient client(server.port());
        QVERIFY(client.hello());
        QVERIFY(client.signOn()); // only a signed-on session may change connection entries
        const auto entry = client.request(Request::open(QStringLiteral("KX.KassaSW"), QStringLiteral("2")));
        QVERIFY(entry && entry->ok());
        QVERIFY(client.request(Request::set(entry->handle, QStringLiteral("Name"), name))->ok());
        QVERIFY(client.request(Request::save(entry->handle))->ok());
        // Stopped while the client is still connected.
        QVERIFY(server.stop());

        // Without demo initialisation, the second process only opens the file the first one wrote.
        // The block keeps the stopped server object alive while its database file is in use.
        options.initDemo = false;
        options.databasePath = databasePath;
        KorvexdProcess again(options);
        QVERIFY2(again.isRunning(), qPrintable(again.errorText()));
        // The reader never signs on, because reading the entry back needs only the hello.
        RawClient reader(again.port());
        QVERIFY(reader.hello());
        const auto reopened = reader.request(Request::open(QStringLiteral("KX.KassaSW"), QStringLiteral("2")));
        QVERIFY(reopened && reopened->ok());
        QCOMPARE(reader.request(Request::get(reopened->handle, QStringLiteral("Name")))->value, QVariant(name));
    }
}

// One session sends a frame header announcing an impossible length; only that session may end,
// while the bystander opened before it keeps working.
void TestKorvexdProcess::hugeHeaderEndsOnlyThatSession()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    RawClient bystander(server.port());
    QVERIFY(bystander.hello());
    const qint64 windows = bystander.newObject(QStringLiteral("KX.Windows"));
    QVERIFY(windows > 0);

    RawClient bad(server.port());
    QVERIFY(bad.hello());
    QByteArray header(4, Qt::Uninitialized);
    // A 4-byte big-endian length prefix of 0xFFFFFFFF announces 4294967295 bytes, the number the
    // log line at the end must quote.
    qToBigEndian(quint32(0xFFFFFFFFu), header.data());
    bad.sendBytes(header + QByteArray(1000, 'x'));
    QVERIFY(bad.waitForClose());

    // This call reaches the bystander's object after the bad session has closed, which shows that
    // session 1 still answers.
    const auto answer = bystander.request(Request::call(windows, QStringLiteral("Xecute"), {QStringLiteral("D ^%XTT")}));
    QVERIFY(answer && answer->ok());
    QVERIFY(server.stop());
    QVERIFY2(server.log().contains(QStringLiteral("session 2 error: Rahmen von 4294967295 Bytes angekündigt")), qPrintable(server.log()));
}

// A key that is not the certificate's own would only show as every client's handshake
// failing: korvexd refuses to start, and says why.
void TestKorvexdProcess::keyOfAnotherCertificateIsRefusedAtStart()
{
    QTemporaryDir dir;
    QString error;
    const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
    const QString otherKey = dir.filePath(QStringLiteral("other-key.pem"));
    // Two independent certificate/key pairs are made, so the server below gets the first
    // certificate with the second pair's key.
    QVERIFY2(KorvexdProcess::makeCertificate(certificate, dir.filePath(QStringLiteral("key.pem")), &error),
             qPrintable(error));
    QVERIFY2(KorvexdProcess::makeCertificate(dir.filePath(QStringLiteral("other-cert.pem")), otherKey, &error),
             qPrintable(error));
    QProcess process;
    process.start(KorvexdProcess::binaryPath(),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                   dir.filePath(QStringLiteral("korvex.sqlite")), QStringLiteral("--create"), QStringLiteral("--tls-cert"), certificate,
                   QStringLiteral("--tls-key"), otherKey});
    QVERIFY(process.waitForFinished(30000));
    // A refused TLS setup exits with 1, set apart from the 2 of the command-line errors above, and
    // never reports that it is listening.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!process.readAllStandardOutput().contains("listening"));
    const QString log = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(log.contains(QStringLiteral("TLS: the key in %1 does not belong to the certificate in %2").arg(otherKey, certificate)),
             qPrintable(log));
}

// Clients that send their hello the moment their TLS handshake is done: the hello often
// arrives with the handshake's last message. Every hello must be read whole and answered.
void TestKorvexdProcess::helloRightAfterTheTlsHandshake()
{
    // The hello is sent from the encrypted handler, i.e. the moment the client's handshake
    // completes, so it often reaches the server in the same read as the handshake's end.
    KorvexdProcess::Options options;
    options.tls = true;
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(server.certificatePath()));
    // The hello frame is encoded once and shared by every socket, since each connection sends the
    // same bytes.
    const QByteArray hello = encodeFrame(*encodeRequest(Request::hello(QStringLiteral("KORVEX"), Version)));

    // In rounds, each within the allowance of connections from one address before their hello.
    constexpr int kRounds = 4;
    // 4 rounds of 12 clients make 48 connections. Each round waits for all its answers before the
    // next opens, so at most 12 connections are waiting for their hello at once.
    constexpr int kClients = 12;
    // Sockets and readers stay in these vectors through all rounds, which keeps the raw pointers
    // held by the lambdas valid. It is also why the counters add up, e.g. 24 after round 2.
    std::vector<std::unique_ptr<QSslSocket>> clients;
    std::vector<std::unique_ptr<FrameReader>> readers;
    int answered = 0;
    int greeted = 0;
    for (int round = 1; round <= kRounds; ++round) {
        for (int i = 0; i < kClients; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            auto reader = std::make_unique<FrameReader>(MaxAnswerBody);
            QSslSocket* raw = socket.get();
            FrameReader* frames = reader.get();
            socket->setSslConfiguration(tls);
            connect(raw, &QSslSocket::encrypted, raw, [raw, &hello] { raw->write(hello); });
            // A read may hold only part of the answer; FrameReader buffers bytes until a whole
            // frame is there, and only then is the answer counted and decoded.
            connect(raw, &QSslSocket::readyRead, raw, [raw, frames, &answered, &greeted] {
                frames->append(raw->readAll());
                QByteArray body;
                if (frames->next(&body) != FrameReader::Result::Frame)
                    return;
                ++answered;
                QString reason;
                const auto answer = decodeAnswer(body, Op::Hello, &reason);
                if (answer && answer->ok())
                    ++greeted;
            });
            socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
            clients.push_back(std::move(socket));
            readers.push_back(std::move(reader));
        }
        // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running, and with it the socket signals,
        // for up to 20 s until the running total is reached.
        QTRY_COMPARE_WITH_TIMEOUT(answered, round * kClients, 20000);
        QCOMPARE(greeted, round * kClients);
    }
}

// An administrator resets a password; it comes from standard input, never the command line.
void TestKorvexdProcess::setPasswordReadsStandardInput()
{
    QString databasePath;
    KorvexdProcess first; // creates the demo company
    QVERIFY2(first.isRunning(), qPrintable(first.errorText()));
    databasePath = first.databasePath();
    QVERIFY(first.stop());

    // The password is written to the admin process's standard input, which is then closed. The
    // minimum password cost keeps the hashing short, and the exit code is the result.
    const auto setPassword = [&](const QString& user, const QByteArray& input) {
        QProcess admin;
        admin.start(KorvexdProcess::binaryPath(), {QStringLiteral("--db"), databasePath, QStringLiteral("--password-cost"),
                                                   QStringLiteral("minimum"), QStringLiteral("--set-password"),
                                                   QStringLiteral("1"), user});
        admin.write(input);
        admin.closeWriteChannel();
        admin.waitForFinished(30000);
        return admin.exitCode();
    };
    // A known user with a non-empty password exits with 0, an unknown user with 1, and empty input
    // with 2.
    QCOMPARE(setPassword(QStringLiteral("MÜL"), "neu und lang\n"), 0);
    QCOMPARE(setPassword(QStringLiteral("NIEMAND"), "x\n"), 1);
    QCOMPARE(setPassword(QStringLiteral("DEM"), ""), 2);

    KorvexdProcess::Options options;
    options.initDemo = false;
    options.databasePath = databasePath;
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    RawClient client(server.port());
    QVERIFY(client.hello());
    // For M]L the old password is now refused and the one given on standard input is accepted.
    QVERIFY(!client.signOn(QStringLiteral("1"), QStringLiteral("M]L"), QStringLiteral("kasse")));
    QVERIFY(client.signOn(QStringLiteral("1"), QStringLiteral("M]L"), QStringLiteral("neu und lang")));
    // The default sign-on still works, so setting one user's password left the other users'
    // passwords as they were.
    QVERIFY(client.signOn()); // the others keep theirs
}

// A QCoreApplication event loop is enough here: the TLS sockets and QTRY_COMPARE need an event
// loop but no GUI.
QTEST_GUILESS_MAIN(TestKorvexdProcess)
#include "tst_korvexdprocess.moc"
