// The database client against the real korvexd with its demo data.
#include "KorvexdProcess.h"

#include "db/core/KorvexError.h"
#include "db/net/TcpDbFactory.h"
#include "protocol/ErrorNumber.h"

#include <QTemporaryDir>
#include <QtTest>

using korvex::KorvexError;
using korvex::TcpDbFactory;
using korvex::TcpTimeouts;
using korvex::TcpTls;
using korvex::test::KorvexdProcess;

class TestTcpDbFactoryKorvexd final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void xecuteServesKnownCommandsOnly();
    void storedObjectWriteAndReadBack();
    void connectionListQuery();
    // Slots run in declaration order, so this runs before signOnChecksOnTheServer even though it
    // is defined last.
    void unknownNamespaceIsRefused();
    void signOnChecksOnTheServer();
    void tlsWithPinnedCertificate();
    void wrongPinnedCertificateIsRefused();

private:
    // One korvexd process, started in initTestCase and shared by every test except the two TLS
    // tests, which start their own.
    std::unique_ptr<KorvexdProcess> m_server;
};

void TestTcpDbFactoryKorvexd::initTestCase()
{
    m_server = std::make_unique<KorvexdProcess>();
    // A failure here stops the whole run, since every other test needs this server.
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
}

void TestTcpDbFactoryKorvexd::cleanupTestCase()
{
    // The guard covers a run in which the server object was never made; if stop fails, the
    // server's log is shown.
    if (m_server)
        QVERIFY2(m_server->stop(), qPrintable(m_server->log()));
}

void TestTcpDbFactoryKorvexd::xecuteServesKnownCommandsOnly()
{
    TcpDbFactory factory;
    QVERIFY2(factory.connect(m_server->connectionString()), qPrintable(factory.lastError()));
    auto windows = factory.newObject(QStringLiteral("KX.Windows"));
    // A known command runs and returns an empty string. The second command is not one the server
    // serves, so it raises 5007 with a description while the connection stays up.
    QCOMPARE(windows->call(QStringLiteral("Xecute"), {QStringLiteral("D ^%XTT")}), QVariant(QString()));
    try {
        windows->call(QStringLiteral("Xecute"), {QStringLiteral("K ^FA")});
        QFAIL("an arbitrary command was accepted");
    } catch (const KorvexError& e) {
        QCOMPARE(e.number(), 5007);
        QVERIFY(!e.description().isEmpty());
    }
    QVERIFY(factory.isConnected());
    windows->close();
}

void TestTcpDbFactoryKorvexd::storedObjectWriteAndReadBack()
{
    // The name mixes ü, ß and õ, so the stored value shows that non-ASCII text survives a save and
    // a fresh read.
    const QString name = QStringLiteral("Schulung Süd õ Maß");
    TcpDbFactory factory;
    QVERIFY(factory.connect(m_server->connectionString()));
    // The read-back below uses a second, anonymous connection, so the stored name is checked as
    // another session sees it. This changes object 3 in the shared server's data for later tests.
    factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo")); // writes need a signed-on session
    auto entry = factory.openObject(QStringLiteral("KX.KassaSW"), QStringLiteral("3"));
    QCOMPARE(entry->property(QStringLiteral("sys_ID")).toLongLong(), 3);
    entry->setProperty(QStringLiteral("Name"), name);
    entry->save();
    entry->close();
    factory.disconnect();

    TcpDbFactory other;
    QVERIFY(other.connect(m_server->connectionString()));
    QCOMPARE(other.openObject(QStringLiteral("KX.KassaSW"), QStringLiteral("3"))->property(QStringLiteral("Name")),
             QVariant(name));
    try {
        other.openObject(QStringLiteral("KX.KassaSW"), QStringLiteral("999"));
        QFAIL("a missing object was opened");
    } catch (const KorvexError& e) {
        // An id with no stored object raises 5002.
        QCOMPARE(e.number(), 5002);
    }
}

void TestTcpDbFactoryKorvexd::connectionListQuery()
{
    TcpDbFactory factory;
    QVERIFY(factory.connect(m_server->connectionString()));
    auto rows = factory.createResultSet(QStringLiteral("KX.KassaSW"), QStringLiteral("ConnStrg"));
    // Column 2 holds the names. The test only requires that one known demo entry is among them.
    rows->execute({0, QStringLiteral("Filiale")});
    QStringList names;
    while (rows->next())
        names << rows->column(2).toString();
    rows->close();
    QVERIFY2(names.contains(QStringLiteral("Filiale Nord Freising")), qPrintable(names.join(u", ")));
}

void TestTcpDbFactoryKorvexd::signOnChecksOnTheServer()
{
    TcpDbFactory factory;
    QVERIFY(factory.connect(m_server->connectionString()));
    // userByPassword returns the matching user, or an empty string when none matches.
    QCOMPARE(factory.userByPassword(QStringLiteral("1"), QStringLiteral("demo")), QStringLiteral("DEM"));
    QCOMPARE(factory.userByPassword(QStringLiteral("1"), QStringLiteral("niemand")), QString());
    try {
        factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("falsch"));
        QFAIL("a wrong password was accepted");
    } catch (const KorvexError& e) {
        QCOMPARE(e.number(), int(korvex::protocol::SignOnRefused));
    }
    try {
        factory.newObject(QStringLiteral("Filter.Auswahl"));
        QFAIL("an anonymous session got a filter object");
    } catch (const KorvexError& e) {
        // Neither the password lookup nor the refused sign-on signed this session on, so a filter
        // object is still refused with 5016.
        QCOMPARE(e.number(), 5016);
        QCOMPARE(e.description(), QStringLiteral("nicht angemeldet"));
    }
    // A successful signOn returns the user's identity as a map, and afterwards the filter object
    // can be created.
    const QVariantMap identity = factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
    QCOMPARE(identity.value(QStringLiteral("name")), QVariant(QStringLiteral("Jürgen Weiß")));
    QCOMPARE(identity.value(QStringLiteral("active")), QVariant(true));
    factory.newObject(QStringLiteral("Filter.Auswahl"))->close();
}

void TestTcpDbFactoryKorvexd::tlsWithPinnedCertificate()
{
    KorvexdProcess::Options options;
    options.tls = true;
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    // TLS is switched on with the server's own certificate file pinned; {} leaves the timeouts at
    // their defaults.
    TcpDbFactory factory({}, TcpTls{true, server.certificatePath()});
    QVERIFY2(factory.connect(server.connectionString()), qPrintable(factory.lastError()));
    QCOMPARE(factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo")).value(QStringLiteral("active")),
             QVariant(true));

    // A plain client gets no answer from a TLS server: it cannot sign on in the clear.
    TcpDbFactory plain(TcpTimeouts{1000, 1000});
    // The plain client does not throw. It gets no answer and returns false within its limits.
    QVERIFY(!plain.connect(server.connectionString()));
}

// A server presenting another certificate than the pinned one is refused at once, with
// the reason, instead of being retried like an unreachable one.
void TestTcpDbFactoryKorvexd::wrongPinnedCertificateIsRefused()
{
    KorvexdProcess::Options options;
    options.tls = true;
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.pem"));
    QString error;
    QVERIFY2(KorvexdProcess::makeCertificate(other, dir.filePath(QStringLiteral("other-key.pem")), &error), qPrintable(error));

    // An empty path means the system trust store, which does not know the freshly made certificate
    // either, so both rounds are refused.
    for (const QString& pinned : {other, QString()}) { // another certificate; the system trust store
        TcpDbFactory factory({}, TcpTls{true, pinned});
        try {
            // Unlike an unreachable server, a rejected certificate throws TlsRejected from
            // connect.
            factory.connect(server.connectionString());
            QFAIL("a server with an unknown certificate was accepted");
        } catch (const KorvexError& e) {
            QCOMPARE(e.number(), int(KorvexError::TlsRejected));
            QVERIFY2(e.description().contains(QStringLiteral("Zertifikat des Servers wird nicht anerkannt")),
                     qPrintable(e.description()));
        }
        QVERIFY(!factory.isConnected());
    }
}

void TestTcpDbFactoryKorvexd::unknownNamespaceIsRefused()
{
    TcpDbFactory factory;
    try {
        factory.connect(m_server->connectionString(QStringLiteral("USER")));
        QFAIL("an unknown namespace was accepted");
    } catch (const KorvexError& e) {
        QCOMPARE(e.number(), 5013);
    }
    QVERIFY(!factory.isConnected());
}

QTEST_GUILESS_MAIN(TestTcpDbFactoryKorvexd)
#include "tst_tcpdbfactory_korvexd.moc"
