// The queries and commands of the search dialogs against a real korvexd with the demo
// data: an empty code, group or account kind means "all", and quotes travel doubled.
#include "KorvexdProcess.h"

#include "db/core/KorvexError.h"
#include "db/net/TcpDbFactory.h"
#include "search/KorvexSu.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::ArticleSearchFields;
using korvex::KorvexError;
using korvex::KorvexSu;
using korvex::TcpDbFactory;
using korvex::test::KorvexdProcess;

// Starts its own korvexd for the whole run and keeps one signed-on TcpDbFactory that every test
// slot shares. The slots dereference m_factory without checking it, so they rely on initTestCase
// having got past all of its checks.
class TestSearchQueriesKorvexd final : public QObject {
    Q_OBJECT

private slots:
    // Any failed check here aborts the whole test case, so no later slot runs against a missing
    // server or an unconnected factory.
    void initTestCase();
    void cleanupTestCase();
    void emptyParameterMeansAll_data();
    void emptyParameterMeansAll();
    void quotedSearchTextIsAccepted();

private:
    // Runs the named query of the class with params, and collects column 1 of every row as text,
    // in the order the server sends them.
    QStringList firstColumn(const QString& className, const QString& query, const QVariantList& params);

    // Declared before m_factory, so the server outlives the factory even without cleanupTestCase.
    std::unique_ptr<KorvexdProcess> m_server;
    std::unique_ptr<TcpDbFactory> m_factory;
};

void TestSearchQueriesKorvexd::initTestCase()
{
    QVERIFY2(KorvexdProcess::available(), "korvexd is not built");
    m_server = std::make_unique<KorvexdProcess>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_factory = std::make_unique<TcpDbFactory>();
    QVERIFY(m_factory->connect(m_server->connectionString()));
    m_factory->signOn(u"1"_s, u"DEM"_s, u"demo"_s);
}

void TestSearchQueriesKorvexd::cleanupTestCase()
{
    // The factory and its connection are released before the server is asked to stop. If the stop
    // fails, the server's log becomes the failure message.
    m_factory.reset();
    // m_server stays null when initTestCase failed before creating it.
    if (m_server)
        QVERIFY2(m_server->stop(), qPrintable(m_server->log()));
}

QStringList TestSearchQueriesKorvexd::firstColumn(const QString& className, const QString& query,
                                                  const QVariantList& params)
{
    auto rows = m_factory->createResultSet(className, query);
    rows->execute(params);
    QStringList values;
    while (rows->next())
        values.append(rows->column(1).toString());
    // The result set is closed before returning, so repeated calls leave no cursor open on the
    // server.
    rows->close();
    return values;
}

// Each row gives the class, the query, its positional parameters, the expected row count (-1
// accepts any non-empty result) and the leading values of column 1, in order. Every parameter is a
// string, and an empty one stands for "no filter".
void TestSearchQueriesKorvexd::emptyParameterMeansAll_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("rows"); // -1: some
    QTest::addColumn<QStringList>("firstValues");
    const QString groups = u"KX.ParKundenGruppen"_s;
    // Traced through the demo data: with the code empty and the third parameter "J", six groups
    // come back, starting 01 and 02. Emptying that parameter as well gives seven. Code 09 alone
    // finds one row, and 09 with "J" finds none.
    QTest::newRow("Gruppen, code empty, active") << groups << u"Gruppen"_s << QVariantList{u"1"_s, u""_s, u"J"_s} << 6
                                                 << QStringList{u"01"_s, u"02"_s};
    QTest::newRow("Gruppen, code and aktiv empty") << groups << u"Gruppen"_s << QVariantList{u"1"_s, u""_s, u""_s}
                                                   << 7 << QStringList{u"01"_s};
    QTest::newRow("Gruppen, code given") << groups << u"Gruppen"_s << QVariantList{u"1"_s, u"09"_s, u""_s} << 1
                                         << QStringList{u"09"_s};
    QTest::newRow("Gruppen, code given, active") << groups << u"Gruppen"_s << QVariantList{u"1"_s, u"09"_s, u"J"_s}
                                                 << 0 << QStringList{};
    const QString kinds = u"KX.KontoSammelKontoKreis"_s;
    // Four parameters here. With the third one empty, all four codes 1 to 4 come back, and code 2
    // narrows the result to that one row.
    QTest::newRow("SaKontoBez, code empty") << kinds << u"SaKontoBez"_s << QVariantList{u"1"_s, u"L"_s, u""_s, u""_s}
                                            << 4 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    QTest::newRow("SaKontoBez, code given") << kinds << u"SaKontoBez"_s
                                            << QVariantList{u"1"_s, u"L"_s, u"2"_s, u""_s} << 1 << QStringList{u"2"_s};
    const QString windows = u"KX.Windows"_s;
    // These two rows pin exact totals, 500 for "K" and 100 for "L", when the text and the last
    // parameter are both empty. The rows with a text or a group only require some hit.
    QTest::newRow("KkrSuche, customers, group empty")
        << windows << u"KkrSuche"_s << QVariantList{u"1"_s, u"K"_s, u""_s, u""_s} << 500 << QStringList{};
    QTest::newRow("KkrSuche, suppliers, account kind empty")
        << windows << u"KkrSuche"_s << QVariantList{u"1"_s, u"L"_s, u""_s, u""_s} << 100 << QStringList{};
    QTest::newRow("KkrSuche, customers, text, group empty")
        << windows << u"KkrSuche"_s << QVariantList{u"1"_s, u"K"_s, u"M"_s, u""_s} << -1 << QStringList{};
    QTest::newRow("KkrSuche, customers, group 02")
        << windows << u"KkrSuche"_s << QVariantList{u"1"_s, u"K"_s, u""_s, u"02"_s} << -1 << QStringList{};
}

void TestSearchQueriesKorvexd::emptyParameterMeansAll()
{
    QFETCH(QString, className);
    QFETCH(QString, query);
    QFETCH(QVariantList, params);
    QFETCH(int, rows);
    QFETCH(QStringList, firstValues);
    const QStringList values = firstColumn(className, query, params);
    // A negative expected count only asks for at least one row.
    if (rows < 0)
        QVERIFY2(!values.isEmpty(), "no rows");
    else
        QCOMPARE(values.size(), rows);
    // mid() clamps to the list's length. An empty firstValues therefore compares two empty lists,
    // and a result shorter than firstValues fails here.
    QCOMPARE(values.mid(0, firstValues.size()), firstValues);
}

void TestSearchQueriesKorvexd::quotedSearchTextIsAccepted()
{
    auto windows = m_factory->newObject(u"KX.Windows"_s);
    // The set-up command goes to the fresh object before any page command is sent to it.
    windows->call(u"Xecute"_s, {u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s});
    // The search text carries a quote between other characters, and every other field is left
    // empty. The command built from it must come back as an empty string, meaning no hit.
    const QString command = KorvexSu::firstPageCommand({u"3/4\" \"X"_s, {}, {}, {}, {}, {}, {}});
    QCOMPARE(windows->call(u"Xecute"_s, {command}).toString(), QString());
    // With every field empty, the first page is full. Splitting on 0xFF must give exactly
    // ArticlePage parts, which also rules out a trailing separator, since that would add one empty
    // part.
    const QString all = windows->call(u"Xecute"_s, {KorvexSu::firstPageCommand(ArticleSearchFields{})}).toString();
    QCOMPARE(all.split(QChar(0xFF)).size(), KorvexSu::ArticlePage);
    windows->close();
}

QTEST_GUILESS_MAIN(TestSearchQueriesKorvexd)
#include "tst_searchqueries_korvexd.moc"
