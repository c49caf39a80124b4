// The database client against the real korvexd with its demo data.
#include "KorvexdProcess.h"

#include "db/core/KorvexError.h"
#include "db/net/TcpDbFactory.h"

#include <QtTest>

using korvex::KorvexError;
using korvex::TcpDbFactory;
using korvex::test::KorvexdProcess;

class TestTcpDbFactoryKorvexd final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void xecuteServesKnownCommandsOnly();
    void storedObjectWriteAndReadBack();
    void connectionListQuery();
    void unknownNamespaceIsRefused();

private:
    std::unique_ptr<KorvexdProcess> m_server;
};

void TestTcpDbFactoryKorvexd::initTestCase()
{
    m_server = std::make_unique<KorvexdProcess>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
}

void TestTcpDbFactoryKorvexd::cleanupTestCase()
{
    if (m_server)
        QVERIFY2(m_server->stop(), qPrintable(m_server->log()));
}

void TestTcpDbFactoryKorvexd::xecuteServesKnownCommandsOnly()
{
    TcpDbFactory factory;
    QVERIFY2(factory.connect(m_server->connectionString()), qPrintable(factory.lastError()));
    auto windows = factory.newObject(QStringLiteral("KX.Windows"));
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
    const QString name = QStringLiteral("Schulung Süd õ Maß");
    TcpDbFactory factory;
    QVERIFY(factory.connect(m_server->connectionString()));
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
        QCOMPARE(e.number(), 5002);
    }
}

void TestTcpDbFactoryKorvexd::connectionListQuery()
{
    TcpDbFactory factory;
    QVERIFY(factory.connect(m_server->connectionString()));
    auto rows = factory.createResultSet(QStringLiteral("KX.KassaSW"), QStringLiteral("ConnStrg"));
    rows->execute({0, QStringLiteral("Filiale")});
    QStringList names;
    while (rows->next())
        names << rows->column(2).toString();
    rows->close();
    QVERIFY2(names.contains(QStringLiteral("Filiale Nord Freising")), qPrintable(names.join(u", ")));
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
