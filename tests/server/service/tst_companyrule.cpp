// One company per session, rights that end with the sign-on, and the server list for
// administrators: every request of the protocol that names a company, made by a session
// signed on to company 1, with company 2 (refused, nothing read or written) and with
// company 1 (served).
#include "ServiceFixture.h"

#include <QTest>

#include <functional>

using namespace korvexd;
using namespace korvexd::test;
using namespace Qt::Literals::StringLiterals;

// A request that names company, made on the fixture (sessions of its own, signed on to
// company 1 as DEM, unless the request says otherwise).
using CompanyRequest = std::function<void(ServiceFixture& fx, const QString& company)>;
// Registers the std::function type with Qt's meta-type system so it can serve as a QTest data
// column.
Q_DECLARE_METATYPE(CompanyRequest)

namespace {

// The peer address that is passed to every sign-on in this file.
const QString Peer = u"127.0.0.1"_s;

// A new session that has company 1, branch 0 and user DEM set by command before any request runs.
std::unique_ptr<ServiceSession> companyOneSession(ServiceFixture& fx)
{
    auto session = fx.newSession();
    fx.xecute(*session, u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s);
    return session;
}

// The company goes in front of the remaining arguments: company "2" with rest {"1", ""} calls the
// method with {"2", "1", ""}.
CompanyRequest filterMethod(const QString& method, const QVariantList& rest)
{
    return [method, rest](ServiceFixture& fx, const QString& company) {
        auto session = companyOneSession(fx);
        session->newObject(u"Filter.Auswahl"_s)->call(method, QVariantList{company} + rest);
    };
}

CompanyRequest query(const QString& className, const QString& name, const QVariantList& rest)
{
    return [className, name, rest](ServiceFixture& fx, const QString& company) {
        auto session = companyOneSession(fx);
        auto rows = session->createResultSet(className, name);
        // Both execute and the first next may raise the refusal; the request is only finished once
        // a row has been read.
        rows->execute(QVariantList{company} + rest);
        rows->next();
    };
}

// key: the record's key in each company ("<own>|<foreign>").
CompanyRequest openRecord(const QString& className, const QString& keys)
{
    return [className, keys](ServiceFixture& fx, const QString& company) {
        // Picks the key of the named company from "<own>|<foreign>": "1001|2001" with company "2"
        // gives "2001", which is opened as "2||2001".
        const QString key = keys.section(u'|', company == u"1"_s ? 0 : 1, company == u"1"_s ? 0 : 1);
        auto session = companyOneSession(fx);
        session->openObject(className, company + u"||"_s + key)->property(u"sys_ID"_s);
    };
}

// A command that works for the session's company, after "S FIRMA=<company>" was set
// before the sign-on (signed on, the session cannot set another company any more).
CompanyRequest sessionCommand(const QString& line)
{
    return [line](ServiceFixture& fx, const QString& company) {
        // An anonymous session can still set the company, and the sign-on that follows then meets
        // the company set here.
        auto session = fx.anonymousSession();
        fx.xecute(*session, u"S FIRMA=%1,FIL=0,PERSONAL=\"DEM\""_s.arg(company));
        ServiceFixture::signOn(*session);
        fx.xecute(*session, line);
    };
}

// What company 2 holds that a request of company 1 could change.
QString companyTwoState(const QString& database)
{
    // The counts are joined by blanks, so a single compare covers them all; a query that fails
    // shows up as -1 from scalar. The address count drops if the added connection entry is
    // changed, the count of all entries rises if one is moved into company 2, and the FREMD count
    // drops on a rename.
    return QStringList{
        QString::number(scalar(database, u"SELECT COUNT(*) FROM filter WHERE firma = '2'"_s)),
        QString::number(scalar(database,
            u"SELECT COUNT(*) FROM filter_eintrag e JOIN filter f ON f.id = e.filter_id WHERE f.firma = '2'"_s)),
        QString::number(scalar(database, u"SELECT COUNT(*) FROM sortiment_kassa WHERE firma = '2'"_s)),
        QString::number(scalar(database, u"SELECT COUNT(*) FROM kassasw WHERE firma = '2' AND ip = '10.2.2.2'"_s)),
        QString::number(scalar(database, u"SELECT COUNT(*) FROM kassasw WHERE firma = '2'"_s)),
        QString::number(scalar(database, u"SELECT COUNT(*) FROM filter_stand WHERE firma = '2'"_s)),
        QString::number(scalar(database, u"SELECT COUNT(*) FROM filter_verlauf WHERE firma = '2'"_s)),
        QString::number(scalar(database, u"SELECT COUNT(*) FROM filter WHERE firma = '2' AND bezeichnung = 'FREMD'"_s)),
    }.join(u' ');
}

} // namespace

class CompanyRuleTest final : public QObject {
    Q_OBJECT

private:
    // Company 2 gets a filter with an entry and a server connection entry of its own.
    static void addCompanyTwoRows(const QString& database)
    {
        // The order matters: the entry insert finds the filter id by company, so the filter row
        // must exist first. The connection entry with id 9 is the one that the KassaSW row opens
        // for company 2.
        runSql(database, {u"INSERT INTO filter (firma, typ, nr, bezeichnung) VALUES ('2', 'A', '1', 'FREMD')"_s,
                          u"INSERT INTO filter_eintrag (filter_id, pos, nr) SELECT id, 1, 100001 FROM filter "
                          u"WHERE firma = '2'"_s,
                          u"INSERT INTO kassasw (id, name, firma, fil, ip, port, namespace, typ) "
                          u"VALUES (9, 'Zweitfirma', '2', '0', '10.2.2.2', '1973', 'KORVEX', 0)"_s});
    }

private slots:
    void namedCompany_data()
    {
        // Each row holds one request; namedCompany runs it first for company 2 and then for
        // company 1.
        QTest::addColumn<CompanyRequest>("request");
        const auto row = [](const char* tag, CompanyRequest request) { QTest::newRow(tag) << request; };
        // Filter.Auswahl: every method names the company first.
        row("Filter.Auswahl ArtPosLesen", filterMethod(u"ArtPosLesen"_s, {u"1"_s, u""_s}));
        row("Filter.Auswahl KundPosLesen", filterMethod(u"KundPosLesen"_s, {u"1"_s, u""_s}));
        row("Filter.Auswahl LiefPosLesen", filterMethod(u"LiefPosLesen"_s, {u"1"_s, u""_s}));
        row("Filter.Auswahl PosLesenBlock", filterMethod(u"PosLesenBlock"_s, {u"1"_s, u"A"_s, u""_s, qint64(10)}));
        row("Filter.Auswahl GetBezeich", filterMethod(u"GetBezeich"_s, {u"A"_s, u"100001"_s}));
        row("Filter.Auswahl speichern", filterMethod(u"speichern"_s, {u"1"_s, u"A"_s, u"100001"_s}));
        row("Filter.Auswahl loeschen", filterMethod(u"loeschen"_s, {u"1"_s, u"A"_s, qint64(1), qint64(100001)}));
        row("Filter.Auswahl SortimentKassa", filterMethod(u"SortimentKassa"_s, {u"1"_s}));
        row("Filter.Auswahl anlegen", filterMethod(u"anlegen"_s, {u"77"_s, u"A"_s, u"Neu"_s}));
        row("Filter.Auswahl umbenennen", filterMethod(u"umbenennen"_s, {u"1"_s, u"A"_s, u"Umbenannt"_s}));
        row("Filter.Auswahl kopieren", filterMethod(u"kopieren"_s, {u"1"_s, u"A"_s, u"78"_s, u"Kopie"_s}));
        row("Filter.Auswahl entfernen", filterMethod(u"entfernen"_s, {u"1"_s, u"A"_s}));
        row("Filter.Auswahl Stand", filterMethod(u"Stand"_s, {u"1"_s, u"A"_s}));
        row("Filter.Auswahl aendern", filterMethod(u"aendern"_s, {u"1"_s, u"A"_s, u""_s, u"100001"_s, u"100006"_s}));
        row("Filter.Auswahl Vorhanden", filterMethod(u"Vorhanden"_s, {u"1"_s, u"A"_s, u"100001"_s}));
        row("Filter.Auswahl NaechsteNummer", filterMethod(u"NaechsteNummer"_s, {u"A"_s}));
        // Queries: the company is their first parameter.
        row("Filter.Auswahl:ArtBezeich", query(u"Filter.Auswahl"_s, u"ArtBezeich"_s, {}));
        row("Filter.Auswahl:KundBezeich", query(u"Filter.Auswahl"_s, u"KundBezeich"_s, {}));
        row("Filter.Auswahl:LiefBezeich", query(u"Filter.Auswahl"_s, u"LiefBezeich"_s, {}));
        row("Filter.Auswahl:Verlauf", query(u"Filter.Auswahl"_s, u"Verlauf"_s, {u"1"_s, u"A"_s, u""_s}));
        row("KX.ParKundenGruppen:Gruppen", query(u"KX.ParKundenGruppen"_s, u"Gruppen"_s, {u""_s, u""_s}));
        row("KX.KontoSammelKontoKreis:SaKontoBez",
            query(u"KX.KontoSammelKontoKreis"_s, u"SaKontoBez"_s, {u"K"_s, u""_s, u""_s}));
        row("KX.Windows:KkrSuche", query(u"KX.Windows"_s, u"KkrSuche"_s, {u"K"_s, u""_s, u""_s}));
        // Object ids "<company>||<key>".
        row("KX.ParPersEdv id", openRecord(u"KX.ParPersEdv"_s, u"DEM|DEM"_s));
        row("KX.ParPersAbt id", openRecord(u"KX.ParPersAbt"_s, u"10|10"_s));
        row("KX.PersBasis id", openRecord(u"KX.PersBasis"_s, u"1001|2001"_s));
        // Commands: the session command names it, the routines use the session's.
        row("S FIRMA=", [](ServiceFixture& fx, const QString& company) {
            auto session = companyOneSession(fx);
            fx.xecute(*session, u"S FIRMA=%1,FIL=0,PERSONAL=\"DEM\""_s.arg(company));
        });
        // With the leading zeros the value is 002 or 001, which must be refused or accepted just
        // as 2 or 1 would be.
        row("S FIRMA= with leading zeros", [](ServiceFixture& fx, const QString& company) {
            auto session = companyOneSession(fx);
            fx.xecute(*session, u"S FIRMA=00%1,FIL=0,PERSONAL=\"DEM\""_s.arg(company));
        });
        row("D GETARF^KXCLSU", sessionCommand(u"D GETARF^KXCLSU(\"G\",\"\",\"\",\"\",\"\",\"\",\"\")"_s));
        row("D GETARN^KXCLSU", sessionCommand(u"D GETARN^KXCLSU"_s));
        row("d HGRP^KXCLSU", sessionCommand(u"d HGRP^KXCLSU"_s));
        row("d UGRP^KXCLSU", sessionCommand(u"d UGRP^KXCLSU(10)"_s));
        row("d ABTNR^KXCLSU", sessionCommand(u"d ABTNR^KXCLSU"_s));
        row("supplier name", sessionCommand(
            u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\",70001,1)),%,2)) W:$F($ZV,\"MSM\") P0"_s));
        // Server connection entries: stored for another company, or changed to one.
        row("KX.KassaSW save of another company's entry", [](ServiceFixture& fx, const QString& company) {
            // Company 1 edits its own entry 1, and company 2 edits entry 9 added by
            // addCompanyTwoRows; saving must be refused for the foreign one.
            auto session = companyOneSession(fx);
            auto entry = session->openObject(u"KX.KassaSW"_s, company == u"1"_s ? u"1"_s : u"9"_s);
            entry->setProperty(u"ip"_s, u"10.1.1.1"_s);
            entry->save();
        });
        row("KX.KassaSW save moving an entry to a company", [](ServiceFixture& fx, const QString& company) {
            // Entry 2 is given the named company; a move into company 2 must be refused.
            auto session = companyOneSession(fx);
            auto entry = session->openObject(u"KX.KassaSW"_s, u"2"_s);
            entry->setProperty(u"Firma"_s, company);
            entry->save();
        });
    }
    void namedCompany()
    {
        QFETCH(CompanyRequest, request);
        // A fresh fixture for each row, so writes from earlier rows or from the company 1 run do
        // not carry over.
        ServiceFixture fx;
        QVERIFY(fx.ok());
        addCompanyTwoRows(fx.database());
        const QString before = companyTwoState(fx.database());
        QString description;
        // If nothing is thrown, description stays empty and the QVERIFY2 below fails. A wrong
        // error number ends the function at the QCOMPARE inside the catch.
        try {
            request(fx, u"2"_s);
        } catch (const ServiceError& e) {
            QCOMPARE(e.number(), int(ForeignCompany));
            description = e.description();
        }
        QVERIFY2(description.contains(u"Firma \"2\""_s) && description.contains(u"angemeldet"_s),
                 qPrintable(description));
        // Unchanged counts show that the refused request wrote nothing to company 2.
        QCOMPARE(companyTwoState(fx.database()), before);
        // The same request for the session's own company must succeed, so the refusal comes from
        // the company and not from a malformed request.
        QCOMPARE(errorNumber([&] { request(fx, u"1"_s); }), 0);
    }

    // Company 2's data exists and would be found: the refusal, not missing data, keeps it.
    void foreignDataIsThere()
    {
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        // Signed on to company 2, the session reads company 2's own article name. It is then
        // refused a company 1 record, so the rule works in both directions.
        session->signOn(u"2"_s, u"DEM"_s, u"demo"_s, Peer);
        const QVariant name =
            session->newObject(u"Filter.Auswahl"_s)->call(u"GetBezeich"_s, {u"2"_s, u"A"_s, u"100001"_s});
        QCOMPARE(name.toString(), u"Gießkanne Firma 2"_s);
        QCOMPARE(errorNumber([&] { session->openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s); }), int(ForeignCompany));
    }

    // What was opened under an identity closes when it ends: a refused sign-on, an
    // inactive user, or another sign-on. What an anonymous session opened stays.
    void handlesCloseWithTheSignOn_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("refused") << u"1"_s << u"DEM"_s << u"falsch"_s;
        QTest::newRow("inactive user") << u"1"_s << u"ALT"_s << u"alt"_s;
        QTest::newRow("another company") << u"2"_s << u"DEM"_s << u"demo"_s;
        QTest::newRow("the same user again") << u"1"_s << u"DEM"_s << u"demo"_s;
    }
    void handlesCloseWithTheSignOn()
    {
        QFETCH(QString, company);
        QFETCH(QString, user);
        QFETCH(QString, password);
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        // Opened while the session was still anonymous, so this entry must outlive every sign-on
        // that follows.
        auto entry = session->openObject(u"KX.KassaSW"_s, u"1"_s);
        ServiceFixture::signOn(*session);
        fx.xecute(*session, u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s);
        auto filter = session->newObject(u"Filter.Auswahl"_s);
        // The filter has answered a read before the identity changes.
        QVERIFY(!filter->call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u""_s}).toString().isEmpty());
        auto person = session->openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s);
        auto windows = session->newObject(u"KX.Windows"_s);
        auto list = session->createResultSet(u"Filter.Auswahl"_s, u"ArtBezeich"_s);
        list->execute({u"1"_s});
        QVERIFY(filter->isOpen() && person->isOpen() && list->isOpen());

        // The outcome of this sign-on is ignored on purpose: refused, an inactive user, another
        // company or the same user again each end the earlier identity.
        errorNumber([&] { session->signOn(company, user, password, Peer); });
        for (ServiceObject* object : {filter.get(), person.get(), windows.get()})
            QVERIFY(!object->isOpen());
        QVERIFY(!list->isOpen());
        // Closing the filter also releases what it held from the earlier read.
        QCOMPARE(filter->heldBytes(), 0);
        QCOMPARE(errorNumber([&] { filter->call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u""_s}); }), int(UnknownHandle));
        // A read that continues from cursor "1" is refused as well, so an interrupted reading
        // cannot resume.
        QCOMPARE(errorNumber([&] { filter->call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u"1"_s}); }), int(UnknownHandle));
        QCOMPARE(errorNumber([&] { person->property(u"PNAME"_s); }), int(UnknownHandle));
        QCOMPARE(errorNumber([&] { windows->call(u"Xecute"_s, {u"d HGRP^KXCLSU"_s}); }), int(UnknownHandle));
        QCOMPARE(errorNumber([&] { list->next(); }), int(UnknownHandle));
        QVERIFY(entry->isOpen());
        // The anonymous entry still answers with its stored address.
        QCOMPARE(entry->property(u"ip"_s).toString(), u"127.0.0.1"_s);
    }

    // The requests outside the sign-in check the sign-on each time, not only when the
    // object was opened.
    void rightsCheckedOnEveryRequest()
    {
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        // Created before the sign-on, so this object stays open across later sign-ons, and its
        // refusals below are NotSignedOn rather than UnknownHandle.
        auto windows = session->newObject(u"KX.Windows"_s);
        QCOMPARE(errorNumber([&] { windows->call(u"Xecute"_s, {u"d HGRP^KXCLSU"_s}); }), int(NotSignedOn));
        ServiceFixture::signOn(*session);
        // The company is set through the object's own Xecute so that HGRP can answer.
        windows->call(u"Xecute"_s, {u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s});
        QVERIFY(!windows->call(u"Xecute"_s, {u"d HGRP^KXCLSU"_s}).toString().isEmpty());
        // A refused sign-on ends the earlier one; the same object is then refused both for Xecute
        // and for save.
        errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"falsch"_s, Peer); });
        QCOMPARE(errorNumber([&] { windows->call(u"Xecute"_s, {u"d HGRP^KXCLSU"_s}); }), int(NotSignedOn));
        QCOMPARE(errorNumber([&] { windows->save(); }), int(NotSignedOn));
    }

    // A server connection entry is read by anyone (the sign-in lists them), changed only
    // by an administrator.
    void serverListForAdministrators_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");
        QTest::newRow("administrator") << u"DEM"_s << u"demo"_s << 0;
        QTest::newRow("sales user") << u"M]L"_s << u"kasse"_s << int(NotPermitted);
        QTest::newRow("anonymous") << QString() << QString() << int(NotSignedOn);
    }
    void serverListForAdministrators()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, error);
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        // The anonymous row never signs on, and the other rows sign on to company 1.
        if (!user.isEmpty())
            session->signOn(u"1"_s, user, password, Peer);
        // Opening and reading the entry works in every row, including the anonymous one; only save
        // is checked against the rights.
        auto entry = session->openObject(u"KX.KassaSW"_s, u"1"_s);
        entry->setProperty(u"ip"_s, u"203.0.113.66"_s);
        QString description;
        try {
            entry->save();
        } catch (const ServiceError& e) {
            QCOMPARE(e.number(), error);
            description = e.description();
        }
        // The description is empty exactly when no error is expected; a wrong error number has
        // already ended the function inside the catch.
        QCOMPARE(description.isEmpty(), error == 0);
        if (error == NotPermitted)
            QVERIFY2(description.contains(u"ADMIN"_s), qPrintable(description));
        // A new anonymous session reads what was stored: the new address only when save went
        // through, and otherwise the earlier 127.0.0.1.
        const QString stored = fx.anonymousSession()->openObject(u"KX.KassaSW"_s, u"1"_s)->property(u"ip"_s).toString();
        QCOMPARE(stored, error == 0 ? u"203.0.113.66"_s : u"127.0.0.1"_s);
    }
};

QTEST_GUILESS_MAIN(CompanyRuleTest)
#include "tst_companyrule.moc"
