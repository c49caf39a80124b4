/*
 * Tests the article search dialog's server commands through one shared ServiceFixture: single
 * commands are compared with their exact answers, and then the paged article search is checked. A
 * hit is built as number`text`department, and kEntry joins hits into a page. firstPage turns seven
 * search values into the GETARF command that starts a search, and GETARN fetches the next page
 * from the session's cursor. allPages repeats the client's loop, so each expected list in
 * pages_data is the whole sequence of pages, ending with a page of fewer than four hits, which may
 * be empty.
 */
#include "ServiceFixture.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

namespace {

// Separator between the hits of one page; allPages splits on it to count the hits.
const QChar kEntry(0xff);

QString hit(qint64 nr, const QString& text, qint64 abtnr)
{
    return QString::number(nr) + u'`' + text + u'`' + QString::number(abtnr);
}

QString page(const QStringList& hits)
{
    return hits.join(kEntry);
}

// Each value is quoted with its inner quotes doubled, so A"B becomes "A""B". The seven values keep
// the order of the lambda v in pages_data.
QString firstPage(const QStringList& v)
{
    QStringList quoted;
    for (const QString& value : v)
        quoted.append(u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"');
    return u"D GETARF^KXCLSU("_s + quoted.join(u',') + u')';
}

// The five watering-can hits in the order the search returns them, which here follows the
// description text rather than the article number; g[0] to g[3] fill a first page and g[4] the
// next.
const QString kGieskanne[] = {hit(100003, u"Gießkanne blau 10 l"_s, 10), hit(100001, u"Gießkanne grün 5 l"_s, 10),
    hit(100002, u"Gießkanne rot 10 l"_s, 10), hit(100004, u"Gießkanne weiß 2 l"_s, 10),
    hit(100005, u"Gießkannenbrause"_s, 10)};

} // namespace

// The server commands of the article search dialog: lists, supplier name, heading and
// the article search that pages four hits at a time from the session's cursor.
class TestArticleSearch final : public QObject {
    Q_OBJECT

private:
    // One fixture serves every test function, so a session's cursor carries over between them;
    // each search therefore begins with firstPage.
    test::ServiceFixture m_fx;

    // Every page of a search, as the client fetches them: next pages while a page is full.
    QStringList allPages(ServiceSession& session, const QStringList& values)
    {
        QStringList pages{m_fx.xecute(session, firstPage(values))};
        // Only a page with exactly four hits can have a successor, and an empty page splits into
        // one element, so it ends the loop. Five hits give [4 hits] and then [1 hit], and the loop
        // stops there. The cap of 20 ends the loop if full pages never stop coming.
        while (pages.last().split(kEntry).size() == 4 && pages.size() < 20)
            pages.append(m_fx.xecute(session, u"D GETARN^KXCLSU"_s));
        return pages;
    }

private slots:
    void initTestCase() { QVERIFY(m_fx.ok()); }

    void commandAnswers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answer");
        const QString supplier = u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\",%1,1)),%,2)) W:$F($ZV,\"MSM\") P0"_s;
        // Rows run in the order listed on the fixture's own session; this first one sets the
        // company, branch and user that the later routine rows rely on, and it answers nothing.
        QTest::newRow("session") << u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s << QString();
        QTest::newRow("xtt") << u"D ^%XTT"_s << QString();
        QTest::newRow("heading piece 2") << u"S P0=$P(^FA(0),\"`\",2) W P0"_s << u"2024"_s;
        QTest::newRow("main groups") << u"d HGRP^KXCLSU"_s
                                     << page({u"10`Gartengeräte"_s, u"20`Farben & Töpfe"_s});
        QTest::newRow("subgroups") << u"d UGRP^KXCLSU(10)"_s << page({u"1001`Handgeräte"_s, u"1002`Bewässerung"_s});
        // The group 020 is matched like 20.
        QTest::newRow("subgroups, leading zero") << u"d UGRP^KXCLSU(020)"_s << u"2001`Töpfe"_s;
        QTest::newRow("subgroups, unknown group") << u"d UGRP^KXCLSU(99)"_s << QString();
        QTest::newRow("departments") << u"d ABTNR^KXCLSU"_s
                                     << page({u"10`Garten & Pflanzen"_s, u"90`Verwaltung Süd"_s});
        QTest::newRow("supplier name") << supplier.arg(u"70001"_s) << u"Köhler Gartengeräte GmbH"_s;
        // The supplier number 070002 finds the same record as 70002 would.
        QTest::newRow("supplier, leading zero") << supplier.arg(u"070002"_s) << u"Bäuerle Holzhandel KG"_s;
        QTest::newRow("supplier unknown") << supplier.arg(u"4711"_s) << QString();
        // 10001 is a customer number, and the supplier lookup must not find it.
        QTest::newRow("customer is no supplier") << supplier.arg(u"10001"_s) << QString();
    }

    void commandAnswers()
    {
        QFETCH(QString, line);
        QFETCH(QString, answer);
        QCOMPARE(m_fx.xecute(line), answer);
    }

    void companyRoutinesNeedTheCompany()
    {
        auto fresh = m_fx.newSession();
        // A fresh session without the company set: the group list and the search start are refused
        // with BadArguments. GETARN without a started search answers empty, and the heading read
        // does not need the company.
        QCOMPARE(errorNumber([&] { m_fx.xecute(*fresh, u"d HGRP^KXCLSU"_s); }), int(BadArguments));
        QCOMPARE(errorNumber([&] { m_fx.xecute(*fresh, firstPage(QStringList(7, QString()))); }), int(BadArguments));
        QCOMPARE(m_fx.xecute(*fresh, u"D GETARN^KXCLSU"_s), QString());
        QCOMPARE(m_fx.xecute(*fresh, u"S P0=$P(^FA(0),\"`\",2) W P0"_s), u"2024"_s);
    }

    void pages_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("pages");
        const auto v = [](const QString& text, const QString& hgrp = {}, const QString& ugrp = {},
                           const QString& lnr = {}, const QString& abt = {}, const QString& aktiv = {},
                           const QString& gelistet = {}) {
            return QStringList{text, hgrp, ugrp, lnr, abt, aktiv, gelistet};
        };
        const auto& g = kGieskanne;
        // A search without hits still answers one page, which is empty.
        QTest::newRow("no hits") << v(u"XYZ"_s) << QStringList{QString()};
        // Four hits fill the first page exactly, so the client asks once more and receives an
        // empty page.
        QTest::newRow("four hits, then an empty page")
            << v(u"SPATEN"_s)
            << QStringList{page({hit(100006, u"Spaten Edelstahl"_s, 10), hit(100007, u"Spaten Holz"_s, 10),
                               hit(100009, u"Spaten klein"_s, 20), hit(100008, u"Spatengabel"_s, 20)}),
                   QString()};
        QTest::newRow("five hits") << v(u"GIESS"_s) << QStringList{page({g[0], g[1], g[2], g[3]}), g[4]};
        // Lower case and ß find the same hits as GIESS.
        QTest::newRow("search text as typed") << v(u"gieß"_s) << QStringList{page({g[0], g[1], g[2], g[3]}), g[4]};
        // The sixth value filters on the aktiv flag; the seventh, in the gelistet row, filters on
        // listing.
        QTest::newRow("aktiv N") << v(u"GIESS"_s, {}, {}, {}, {}, u"N"_s) << QStringList{g[0]};
        QTest::newRow("aktiv Z") << v(u"GIESS"_s, {}, {}, {}, {}, u"Z"_s) << QStringList{g[3]};
        QTest::newRow("gelistet A") << v(u""_s, {}, {}, {}, {}, {}, u"A"_s) << QStringList{g[2]};
        QTest::newRow("supplier") << v(u"SPATEN"_s, {}, {}, u"70002"_s)
                                  << QStringList{page({hit(100006, u"Spaten Edelstahl"_s, 10), hit(100007, u"Spaten Holz"_s, 10)})};
        QTest::newRow("department") << v(u"SPATEN"_s, {}, {}, {}, u"20"_s)
                                    << QStringList{page({hit(100009, u"Spaten klein"_s, 20), hit(100008, u"Spatengabel"_s, 20)})};
        QTest::newRow("main group, separators blanked")
            << v(u""_s, u"20"_s)
            << QStringList{page({hit(100010, u"Ölfarbe weiß"_s, 20), hit(100009, u"Spaten klein"_s, 20),
                hit(100011, u"Übertopf  Terra "_s, 20)})};
        // Only the group code before the first blank counts, and the blanks around the search text
        // do not stop the match.
        QTest::newRow("main group code before a blank") << v(u" GIESSKANNE "_s, u"10 Gartengeräte"_s)
                                                        << QStringList{page({g[0], g[1], g[2], g[3]}), g[4]};
        QTest::newRow("subgroup") << v(u""_s, {}, u"1001"_s)
                                  << QStringList{page({g[4], hit(100006, u"Spaten Edelstahl"_s, 10),
                                                     hit(100007, u"Spaten Holz"_s, 10), hit(100008, u"Spatengabel"_s, 20)}),
                                         QString()};
        // A group that is not a number finds nothing, and it is not an error.
        QTest::newRow("group not a number") << v(u""_s, u"abc"_s) << QStringList{QString()};
        // firstPage doubles the quote, and the command is accepted but finds nothing.
        QTest::newRow("quote in the search text") << v(u"A\"B"_s) << QStringList{QString()};
        // An empty search text lists all eleven articles of the company on three pages of 4, 4 and
        // 3.
        QTest::newRow("everything of the company")
            << v(u""_s)
            << QStringList{page({g[0], g[1], g[2], g[3]}),
                   page({g[4], hit(100010, u"Ölfarbe weiß"_s, 20), hit(100006, u"Spaten Edelstahl"_s, 10),
                       hit(100007, u"Spaten Holz"_s, 10)}),
                   page({hit(100009, u"Spaten klein"_s, 20), hit(100008, u"Spatengabel"_s, 20),
                       hit(100011, u"Übertopf  Terra "_s, 20)})};
    }

    void pages()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, pages);
        QCOMPARE(allPages(m_fx.session(), values), pages);
        QCOMPARE(m_fx.xecute(u"D GETARN^KXCLSU"_s), QString()); // exhausted stays exhausted
    }

    void eachSessionHasItsOwnCursor()
    {
        // A second session starts its own search. The default session's next page is still g[4],
        // so the other search did not touch its cursor.
        ServiceSession& other = m_fx.sessionOf(u"2"_s);
        const QStringList gies{u"GIESS"_s, {}, {}, {}, {}, {}, {}};
        m_fx.xecute(firstPage(gies));
        QCOMPARE(m_fx.xecute(other, firstPage(gies)), hit(100001, u"Gießkanne Firma 2"_s, 10));
        QCOMPARE(m_fx.xecute(u"D GETARN^KXCLSU"_s), kGieskanne[4]);
    }

    void firstPageRestartsTheSearch()
    {
        const QStringList gies{u"GIESS"_s, {}, {}, {}, {}, {}, {}};
        m_fx.xecute(firstPage(gies));
        // Moves the cursor past the first page; a new GETARF then starts again from the first hit.
        m_fx.xecute(u"D GETARN^KXCLSU"_s);
        QCOMPARE(m_fx.xecute(firstPage(gies)), page({kGieskanne[0], kGieskanne[1], kGieskanne[2], kGieskanne[3]}));
    }
};

QTEST_GUILESS_MAIN(TestArticleSearch)
#include "tst_articlesearch.moc"
