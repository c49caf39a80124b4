/*
 * Generates the demo company into a fresh database and checks it through the service and through
 * raw SQL. It checks that the documented users sign on, that the row counts match DemoSize's
 * defaults, that references between tables resolve, that every filter type reaches its expected
 * longest filter, and that a local server entry exists. Further databases made in the same
 * temporary directory show that a second generation gives the same rows, that a rerun replaces the
 * data, and that smaller sizes scale the data down. initTestCase must run first: it fills m_path
 * and opens the signed-on session that the other tests share.
 */
#include "ServiceFixture.h"

#include "service/Backend.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;

// The demo company: the documented users, the sizes asked for, consistent references,
// the same data on every run, and a rerun that replaces instead of adding.
class TestDemoData final : public QObject {
    Q_OBJECT

private:
    // The directory newDatabase puts SQLite files in; it is removed together with the test object.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Service> m_service;
    // Signed on to company 1 as DEM in initTestCase and used by every test after it.
    std::unique_ptr<ServiceSession> m_session;

    // A fingerprint of every business row, to compare two generations.
    static QByteArray fingerprint(const QString& path)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        {
            test::RawDatabase raw(path);
            QSqlDatabase& db = raw.db();
            // ORDER BY fixes the row order, so equal data gives an equal hash however the store
            // orders its rows.
            const QStringList sqls = {u"SELECT * FROM artikel ORDER BY firma, nr"_s,
                u"SELECT * FROM partner ORDER BY firma, art, nr"_s,
                u"SELECT f.typ, f.nr, f.bezeichnung, e.pos, e.nr FROM filter f LEFT JOIN filter_eintrag e"
                " ON e.filter_id = f.id ORDER BY f.typ, f.nr, e.pos"_s,
                // Password hashes are salted afresh each time: every column but the hash.
                u"SELECT firma, code, aktiv, pname, pnr, abtnr, dw, bergrp FROM personal ORDER BY code"_s};
            for (const QString& sql : sqls) {
                QSqlQuery query(db);
                query.exec(sql);
                while (query.next()) {
                    // Each value is followed by 0x1f so that neighbouring values cannot run
                    // together: "ab","c" and "a","bc" hash differently. A NULL adds only the
                    // separator.
                    for (int i = 0; i < query.record().count(); ++i)
                        hash.addData(query.value(i).toString().toUtf8() + '\x1f');
                }
            }
        }
        return hash.result();
    }

    int filterLength(const QString& method, const QString& filter)
    {
        auto object = m_session->newObject(u"Filter.Auswahl"_s);
        QString cursor;
        int n = 0;
        while (true) {
            // The part of the answer before the first '|' is the next cursor; an empty cursor
            // starts the reading and an empty answer ends it. A filter with three entries gives
            // three non-empty cursors and then an empty one, which returns 3.
            cursor = object->call(method, {u"1"_s, filter, cursor}).toString().section(u'|', 0, 0);
            if (cursor.isEmpty())
                return n;
            ++n;
        }
    }

private slots:
    void initTestCase()
    {
        m_path = test::newDatabase(m_dir, u"demo"_s);
        QVERIFY2(!m_path.isEmpty(), qPrintable(test::storeError()));
        // The minimum password cost keeps the hashing of the demo users' passwords fast, both in
        // generation and in the service.
        initDemoData(m_path, DemoSize{}, PasswordCost::minimum());
        m_service = openStoreService(m_path, {PasswordCost::minimum(), {}});
        m_session = m_service->openSession(u"KORVEX"_s);
        m_session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, u"127.0.0.1"_s);
    }

    void demoUserSignsOn()
    {
        // The user is found from the company and the password alone.
        QCOMPARE(m_session->userByPassword(u"1"_s, u"demo"_s, u"127.0.0.1"_s), u"DEM"_s);
        const QVariantMap identity = m_session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, u"127.0.0.1"_s);
        QCOMPARE(identity.value(u"name"_s).toString(), u"Jürgen Weiß"_s);
        QVERIFY(identity.value(u"active"_s).toBool());
        auto user = m_session->openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s);
        QCOMPARE(user->property(u"Aktiv"_s).toString(), u"J"_s);
        QCOMPARE(user->call(u"PNAMELogicalToODBC"_s, {user->property(u"PNAME"_s)}).toString(), u"Jürgen Weiß"_s);
        // The department and personnel records named by the user's ABTNR and PNR must open, so the
        // user's references resolve.
        m_session->openObject(u"KX.ParPersAbt"_s, u"1||"_s + user->property(u"ABTNR"_s).toString());
        m_session->openObject(u"KX.PersBasis"_s, u"1||"_s + user->property(u"PNR"_s).toString());
    }

    void inactiveUsers()
    {
        QCOMPARE(m_session->openObject(u"KX.ParPersEdv"_s, u"1||ALT"_s)->property(u"Aktiv"_s).toString(), u"N"_s);
        // KLE's lowercase j comes back as stored.
        QCOMPARE(m_session->openObject(u"KX.ParPersEdv"_s, u"1||KLE"_s)->property(u"Aktiv"_s).toString(), u"j"_s);
    }

    void sizesAndReferences_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("value");
        // The default DemoSize must give exactly these counts.
        QTest::newRow("articles") << u"SELECT COUNT(*) FROM artikel WHERE firma = '1'"_s << qint64(2000);
        QTest::newRow("customers") << u"SELECT COUNT(*) FROM partner WHERE art = 'K'"_s << qint64(500);
        QTest::newRow("suppliers") << u"SELECT COUNT(*) FROM partner WHERE art = 'L'"_s << qint64(100);
        // Each reference row counts orphaned rows, so any value other than 0 is a broken
        // reference.
        QTest::newRow("article suppliers exist")
            << u"SELECT COUNT(*) FROM artikel a WHERE lnr IS NOT NULL AND NOT EXISTS"
               " (SELECT 1 FROM partner p WHERE p.firma = a.firma AND p.art = 'L' AND p.nr = a.lnr)"_s
            << qint64(0);
        QTest::newRow("subgroup in main group")
            << u"SELECT COUNT(*) FROM artikel a WHERE NOT EXISTS (SELECT 1 FROM untergruppe u"
               " WHERE u.firma = a.firma AND u.ugrp = a.ugrp AND u.hgrp = a.hgrp)"_s
            << qint64(0);
        QTest::newRow("departments exist")
            << u"SELECT COUNT(*) FROM artikel a WHERE NOT EXISTS"
               " (SELECT 1 FROM abteilung d WHERE d.firma = a.firma AND d.abtnr = a.abtnr)"_s
            << qint64(0);
        QTest::newRow("customer groups exist")
            << u"SELECT COUNT(*) FROM partner p WHERE art = 'K' AND NOT EXISTS"
               " (SELECT 1 FROM kundengruppe g WHERE g.firma = p.firma AND g.code = p.gruppe)"_s
            << qint64(0);
        QTest::newRow("filter entries exist")
            << u"SELECT COUNT(*) FROM filter f JOIN filter_eintrag e ON e.filter_id = f.id WHERE f.typ = 'A'"
               " AND NOT EXISTS (SELECT 1 FROM artikel a WHERE a.firma = f.firma AND a.nr = e.nr)"_s
            << qint64(0);
        // Two counts packed into one number: three distinct aktiv values and five distinct
        // gelistet values give 3 * 10 + 5 = 35.
        QTest::newRow("every flag value used")
            << u"SELECT COUNT(DISTINCT aktiv) * 10 + COUNT(DISTINCT gelistet) FROM artikel"_s << qint64(35);
        QTest::newRow("umlauts in descriptions")
            << u"SELECT CASE WHEN COUNT(*) > 100 THEN 1 ELSE 0 END FROM artikel WHERE bezeichnung LIKE '%{%'"
               " OR bezeichnung LIKE '%|%' OR bezeichnung LIKE '%}%' OR bezeichnung LIKE '%~%'"_s << qint64(1);
        QTest::newRow("umlauts in names")
            << u"SELECT CASE WHEN COUNT(*) > 50 THEN 1 ELSE 0 END FROM partner WHERE name LIKE '%{%'"
               " OR name LIKE '%|%' OR name LIKE '%}%' OR name LIKE '%~%'"_s << qint64(1);
    }

    void sizesAndReferences()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, value);
        QCOMPARE(test::scalar(m_path, sql), value);
    }

    void filtersOfEachType_data()
    {
        QTest::addColumn<QString>("queryName");
        QTest::addColumn<QString>("readMethod");
        QTest::addColumn<int>("longest");
        QTest::newRow("articles") << u"ArtBezeich"_s << u"ArtPosLesen"_s << 1200;
        QTest::newRow("customers") << u"KundBezeich"_s << u"KundPosLesen"_s << 60;
        QTest::newRow("suppliers") << u"LiefBezeich"_s << u"LiefPosLesen"_s << 15;
    }

    void filtersOfEachType()
    {
        QFETCH(QString, queryName);
        QFETCH(QString, readMethod);
        QFETCH(int, longest);
        auto rs = m_session->createResultSet(u"Filter.Auswahl"_s, queryName);
        rs->execute({u"1"_s});
        QList<int> lengths;
        while (rs->next())
            lengths.append(filterLength(readMethod, rs->column(2).toString()));
        QVERIFY2(lengths.size() >= 3, "several filters");
        // At least one filter of each type must be empty.
        QVERIFY(lengths.contains(0));
        QCOMPARE(*std::max_element(lengths.cbegin(), lengths.cend()), longest);
    }

    void localConnectionEntry()
    {
        auto rs = m_session->createResultSet(u"KX.KassaSW"_s, u"ConnStrg"_s);
        // With the arguments 0 and "" the query lists the connection entries; column 1 is the id
        // used to open each one.
        rs->execute({qint64(0), u""_s});
        bool found = false;
        while (rs->next()) {
            auto entry = m_session->openObject(u"KX.KassaSW"_s, rs->column(1).toString());
            found = found || (entry->property(u"ip"_s) == u"127.0.0.1"_s && entry->property(u"PORT"_s) == u"1973"_s
                                 && entry->property(u"NAMESPACE"_s) == u"KORVEX"_s);
        }
        QVERIFY(found);
    }

    void sameDataEveryTimeAndRerunReplaces()
    {
        const QString other = test::newDatabase(m_dir, u"again"_s);
        // A second database generated from scratch must hold the same rows as the first.
        initDemoData(other, DemoSize{}, PasswordCost::minimum());
        QCOMPARE(fingerprint(other), fingerprint(m_path));
        // Generating again into the filled database must replace its rows; added duplicates would
        // change the fingerprint.
        initDemoData(other, DemoSize{}, PasswordCost::minimum());
        QCOMPARE(fingerprint(other), fingerprint(m_path));
    }

    void scalesDown()
    {
        const QString small = test::newDatabase(m_dir, u"small"_s);
        // The first and fourth sizes show up as 40 articles and a largest filter of 30 entries.
        initDemoData(small, DemoSize{40, 10, 3, 30}, PasswordCost::minimum());
        QCOMPARE(test::scalar(small, u"SELECT COUNT(*) FROM artikel"_s), 40);
        QCOMPARE(test::scalar(small, u"SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM filter_eintrag GROUP BY filter_id) AS counts"_s), 30);
        // Zero sizes on a filled database leave no filter entries, so a rerun also removes what
        // the previous run wrote.
        initDemoData(small, DemoSize{0, 0, 0, 0}, PasswordCost::minimum());
        QCOMPARE(test::scalar(small, u"SELECT COUNT(*) FROM filter_eintrag"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
