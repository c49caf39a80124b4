/*
 * Builds the test database and the service the service tests run against. The constructor makes a
 * fresh database in a temporary directory, fills it with writeFixture through
 * SqlStore::replaceAll, and drops that store. It then opens a service on the same database and
 * signs one default session on as DEM of company 1. newSession and anonymousSession open further
 * sessions on that service. xecute and callFilter create a service object on a session and call a
 * method on it, and query copies a result set into rows. errorNumber turns a thrown ServiceError
 * into its number. The rows written here are exact values that tests compare against, so editing
 * them changes what those tests expect.
 */
#include "ServiceFixture.h"

#include "service/Backend.h"
#include "store/SqlStore.h"
#include "store/StoreWriter.h"
#include "store/TextForm.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::test {
namespace {

// Passes display text through textform::toSevenBit before it is stored. Texts written without it
// are stored as given, and several plain ASCII texts below are written that way.
QString seven(const QString& display)
{
    return textform::toSevenBit(display);
}

void writeArticles(StoreWriter& w)
{
    // Row follows ArticleRecord's field order, leaving out the company. The record's sixth field
    // starts as std::nullopt and is set from lnr only when lnr is non-zero.
    struct Row {
        qint64 nr;
        const char16_t* text;
        qint64 hgrp, ugrp, lnr, abtnr; // lnr 0 = none
        const char16_t* aktiv;
        const char16_t* gelistet;
    };
    // The rows spread the last two columns over J, N, Z, A, B and C. They include one article with
    // lnr 0 and articles in both main groups, with umlauts, ß and backquotes in the texts, so
    // tests meet each of these cases on known data.
    const Row rows[] = {
        {100001, u"Gießkanne grün 5 l", 10, 1002, 70001, 10, u"J", u"J"},
        {100002, u"Gießkanne rot 10 l", 10, 1002, 70002, 10, u"J", u"A"},
        {100003, u"Gießkanne blau 10 l", 10, 1002, 70001, 10, u"N", u"J"},
        {100004, u"Gießkanne weiß 2 l", 10, 1002, 70001, 10, u"Z", u"B"},
        {100005, u"Gießkannenbrause", 10, 1001, 70001, 10, u"J", u"C"},
        {100006, u"Spaten Edelstahl", 10, 1001, 70002, 10, u"J", u"J"},
        {100007, u"Spaten Holz", 10, 1001, 70002, 10, u"J", u"N"},
        {100008, u"Spatengabel", 10, 1001, 0, 20, u"J", u"J"},
        {100009, u"Spaten klein", 20, 2001, 70001, 20, u"J", u"J"},
        {100010, u"Ölfarbe weiß", 20, 2001, 70001, 20, u"J", u"J"},
        {100011, u"Übertopf `Terra`", 20, 2001, 70001, 20, u"J", u"J"},
    };
    for (const Row& r : rows) {
        // Only the article text goes through seven(); the two flag strings are stored as written.
        ArticleRecord a{u"1"_s, r.nr, seven(QString::fromUtf16(r.text)), r.hgrp, r.ugrp, std::nullopt, r.abtnr,
            QString::fromUtf16(r.aktiv), QString::fromUtf16(r.gelistet)};
        if (r.lnr != 0)
            a.lnr = r.lnr;
        w.addArticle(a);
    }
    // Another company's article must never show up in company 1.
    w.addArticle({u"2"_s, 100001, seven(u"Gießkanne Firma 2"_s), 10, 1002, 70001, 10, u"J"_s, u"J"_s});
}

} // namespace

void writeFixture(StoreWriter& w)
{
    w.setSetting(u"FA0"_s, u"Testfirma GmbH`2024`01.01.2024"_s);
    w.addCompany(u"1"_s, u"Testfirma GmbH"_s);
    w.addCompany(u"2"_s, u"Zweitfirma GmbH"_s);
    w.addBranch(u"1"_s, u"0"_s, u"Hauptfiliale"_s);
    w.addDepartment({u"1"_s, 10, seven(u"Garten & Pflanzen"_s), 1});
    w.addDepartment({u"1"_s, 90, seven(u"Verwaltung Süd"_s), 9});
    w.addDepartment({u"2"_s, 10, u"Zentrale"_s, 1});
    w.addPerson({u"1"_s, u"DEM"_s, {}, u"J"_s, seven(u"Jürgen Weiß"_s), 1001, 90, u"1"_s, u"ADMIN"_s}, u"demo"_s);
    w.addPerson({u"1"_s, seven(u"MÜL"_s), {}, u"J"_s, seven(u"Björn Müller"_s), 1002, 10, u"0"_s, u"VERKAUF"_s}, u"kasse"_s);
    w.addPerson({u"1"_s, u"ALT"_s, {}, u"N"_s, seven(u"Anneliese Großmann"_s), 1003, 10, u"0"_s, u"EINKAUF"_s}, u"alt"_s);
    // KLE is the one person whose flag is a lowercase "j", and its name is not passed through
    // seven().
    w.addPerson({u"1"_s, u"KLE"_s, {}, u"j"_s, u"Klein"_s, 1004, 10, u"0"_s, u"VERKAUF"_s}, u"klein"_s);
    w.addPerson({u"2"_s, u"DEM"_s, {}, u"J"_s, u"Zweite Firma"_s, 2001, 10, u"0"_s, u"X"_s}, u"demo"_s);
    w.addPersBasis({u"1"_s, 1001, u"089 4711-190"_s, u"j.weiss@korvex-demo.de"_s});
    w.addPersBasis({u"1"_s, 1002, u""_s, u"b.mueller@korvex-demo.de"_s});
    w.addPersBasis({u"1"_s, 1003, u""_s, u""_s});
    w.addPersBasis({u"1"_s, 1004, u""_s, u""_s});
    w.addPersBasis({u"2"_s, 2001, u""_s, u""_s});
    w.addConnection({1, u"Zentrale"_s, u"1"_s, u"0"_s, u"127.0.0.1"_s, u"1973"_s, u"KORVEX"_s, 0});
    w.addConnection({2, u"Filiale Nord"_s, u"1"_s, u"1"_s, u"127.0.0.2"_s, u"1973"_s, u"KORVEX"_s, 0});
    w.addConnection({3, u"Kasse 1"_s, u"1"_s, u"0"_s, u"127.0.0.3"_s, u"1973"_s, u"KASSE"_s, 1});
    w.addMainGroup(u"1"_s, 10, seven(u"Gartengeräte"_s));
    w.addMainGroup(u"1"_s, 20, seven(u"Farben & Töpfe"_s));
    w.addSubGroup(u"1"_s, 10, 1001, seven(u"Handgeräte"_s));
    w.addSubGroup(u"1"_s, 10, 1002, seven(u"Bewässerung"_s));
    w.addSubGroup(u"1"_s, 20, 2001, seven(u"Töpfe"_s));
    w.addCustomerGroup(u"1"_s, u"01"_s, seven(u"Privatkunden"_s), true);
    w.addCustomerGroup(u"1"_s, u"05"_s, seven(u"Öffentliche Hand"_s), true);
    w.addCustomerGroup(u"1"_s, u"09"_s, seven(u"Gesperrte Kunden"_s), false);
    w.addAccountKind(u"1"_s, u"K"_s, u"1"_s, seven(u"Kunden Inland"_s));
    w.addAccountKind(u"1"_s, u"L"_s, u"1"_s, seven(u"Warenlieferanten Inland"_s));
    w.addAccountKind(u"1"_s, u"L"_s, u"2"_s, seven(u"Warenlieferanten Österreich"_s));
    w.addPartner({u"1"_s, u"K"_s, 10001, seven(u"MÜLLER JÜRGEN"_s), seven(u"Müller, Jürgen"_s), u"80331"_s,
        seven(u"München"_s), seven(u"Hauptstraße 1"_s), u"01"_s});
    w.addPartner({u"1"_s, u"K"_s, 10002, seven(u"STADT FREISING"_s), seven(u"Große Kreisstadt Freising"_s),
        u"85354"_s, u"Freising"_s, seven(u"Marienplatz 7"_s), u"05"_s});
    w.addPartner({u"1"_s, u"K"_s, 10003, seven(u"MÜHLBAUER ANNA"_s), seven(u"Mühlbauer, Anna"_s), u"85221"_s,
        u"Dachau"_s, seven(u"Gartenweg 3"_s), u"01"_s});
    w.addPartner({u"1"_s, u"L"_s, 70001, seven(u"KÖHLER GARTENGERÄTE"_s), seven(u"Köhler Gartengeräte GmbH"_s),
        u"80469"_s, seven(u"München"_s), seven(u"Schloßallee 12"_s), u"1"_s});
    w.addPartner({u"1"_s, u"L"_s, 70002, seven(u"BÄUERLE HOLZ"_s), seven(u"Bäuerle Holzhandel KG"_s), u"6020"_s,
        u"Innsbruck"_s, seven(u"Südtiroler Platz 2"_s), u"2"_s});
    writeArticles(w);
    // addFilter returns the new filter's id, which addFilterEntry needs. Filter 1 of kind A gets
    // three articles, filters 2 and 10 of kind A get none, and the K and L filters get one entry
    // each.
    const qint64 articles = w.addFilter(u"1"_s, u"A"_s, u"1"_s, seven(u"GARTENSAISON FRÜHJAHR"_s));
    w.addFilterEntry(articles, 100001);
    w.addFilterEntry(articles, 100006);
    w.addFilterEntry(articles, 100010);
    w.addFilter(u"1"_s, u"A"_s, u"2"_s, u"LEER"_s);
    w.addFilter(u"1"_s, u"A"_s, u"10"_s, u"ZEHN"_s);
    w.addFilterEntry(w.addFilter(u"1"_s, u"K"_s, u"1"_s, seven(u"STAMMKUNDEN MÜNCHEN"_s)), 10001);
    w.addFilterEntry(w.addFilter(u"1"_s, u"L"_s, u"1"_s, u"HAUPTLIEFERANTEN"_s), 70002);
}

ChangeAuthor fixtureAuthor()
{
    // The timestamp is taken at each call, so authors from separate calls can carry different
    // times.
    return {u"DEM"_s, seven(u"Jürgen Weiß"_s), QDateTime::currentDateTimeUtc()};
}

ServiceFixture::ServiceFixture()
{
    m_database = newDatabase(m_dir, u"korvexd"_s);
    // On failure only a warning is printed and m_service stays null. ok() then reports false, and
    // tests must check it before calling service() or session(), which dereference without
    // checking.
    if (m_database.isEmpty()) {
        qWarning("no %s database for the test: %s", qPrintable(storeName()), qPrintable(storeError()));
        return;
    }
    {
        SqlStore store(m_database, PasswordCost::minimum());
        store.replaceAll(writeFixture);
    }
    m_service = openStoreService(m_database, {PasswordCost::minimum(), {}});
    m_session = newSession();
    // Selects company 1, branch 0 and person DEM on the default session through an Xecute line;
    // the returned text is ignored.
    xecute(u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s);
}

ServiceFixture::~ServiceFixture() = default;

std::unique_ptr<ServiceSession> ServiceFixture::newSession()
{
    // Opens an unsigned session first and then signs it on with the same credentials as the
    // default session.
    auto session = anonymousSession();
    signOn(*session);
    return session;
}

std::unique_ptr<ServiceSession> ServiceFixture::anonymousSession()
{
    return m_service->openSession(u"KORVEX"_s);
}

void ServiceFixture::signOn(ServiceSession& session)
{
    // Signs on to company 1 as DEM with the fixture password "demo", giving the loopback address
    // as the client's.
    session.signOn(u"1"_s, u"DEM"_s, u"demo"_s, u"127.0.0.1"_s);
}

QString ServiceFixture::xecute(const QString& line)
{
    return xecute(*m_session, line);
}

QString ServiceFixture::xecute(ServiceSession& session, const QString& line)
{
    // A new KX.Windows object is created for each call, and Xecute's result is converted to
    // QString.
    auto windows = session.newObject(u"KX.Windows"_s);
    return windows->call(u"Xecute"_s, {line}).toString();
}

QVariant ServiceFixture::callFilter(const QString& method, const QVariantList& args)
{
    return m_session->newObject(u"Filter.Auswahl"_s)->call(method, args);
}

QList<QVariantList> ServiceFixture::query(const QString& className, const QString& queryName,
    const QVariantList& params, int columns)
{
    // Columns are read 1-based, from 1 up to columns. With columns 0 each row is an empty list.
    // Rows keep the order in which next() yields them.
    auto resultSet = m_session->createResultSet(className, queryName);
    resultSet->execute(params);
    QList<QVariantList> rows;
    while (resultSet->next()) {
        QVariantList row;
        for (int c = 1; c <= columns; ++c)
            row.append(resultSet->column(c));
        rows.append(row);
    }
    return rows;
}

int errorNumber(const std::function<void()>& work)
{
    // Only ServiceError is caught, so any other exception reaches the caller. Work that returns
    // normally yields 0.
    try {
        work();
    } catch (const ServiceError& error) {
        return error.number();
    }
    return 0;
}

} // namespace korvexd::test
