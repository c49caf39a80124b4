/*
 * Tests the korvex service through the shared ServiceFixture. It covers which namespace the
 * service serves, refusal of databases it cannot use, values read from stored records of several
 * classes, display-form conversion methods, saving a connection entry, the named queries including
 * lists longer than a page, and the error number raised for each kind of misuse. Most slots use
 * the member fixture and its default session, so anything a slot saves stays visible to the slots
 * QtTest runs after it in declaration order. listsLongerThanAPage builds its own fixture because
 * it inserts many rows. Every failure case goes through errorNumber, whose result is compared with
 * an error code.
 */
#include "ServiceFixture.h"

#include "service/Backend.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;
using korvexd::test::runSql;
using korvexd::test::ServiceFixture;

using SessionWork = std::function<void(ServiceSession&)>;
// Registers the std::function type with Qt's meta-type system, so errors_data can store callables
// in a data column and errors can QFETCH them.
Q_DECLARE_METATYPE(SessionWork)

// The personnel, connection and lookup classes, their queries, and the errors for
// every name or argument the service does not serve.
class TestKorvexService final : public QObject {
    Q_OBJECT

private:
    // Created once for the whole test object: connectionEntrySaves writes entry 1 into this store,
    // and the later slots see that write.
    test::ServiceFixture m_fx;

    // Read in the session of the company the id names (a session reaches its own only).
    QVariant propertyOf(const QString& className, const QString& id, const QString& name)
    {
        // Records of company 2 are reachable only from company 2's own session, so ids starting
        // with "2||" go through sessionOf("2"). For example "2||DEM" uses company 2's session,
        // while "1||DEM" and the plain connection id "2" use the default session.
        ServiceSession& session = id.startsWith(u"2||"_s) ? m_fx.sessionOf(u"2"_s) : m_fx.session();
        return session.openObject(className, id)->property(name);
    }

private slots:
    // If the fixture failed to set up, QtTest runs none of the following slots.
    void initTestCase() { QVERIFY(m_fx.ok()); }

    void servesOnlyItsNamespace()
    {
        // The namespace match is case-sensitive: "KORVEX" is served and "korvex" is not.
        QVERIFY(m_fx.service().hasNamespace(u"KORVEX"_s));
        QVERIFY(!m_fx.service().hasNamespace(u"korvex"_s));
        QVERIFY(!m_fx.service().hasNamespace(u"USER"_s));
        // Opening a session for a namespace the service does not serve raises UnknownNamespace
        // rather than returning an empty session.
        QCOMPARE(errorNumber([&] { m_fx.service().openSession(u"USER"_s); }), int(UnknownNamespace));
    }

    // The rows depend on the backend. PostgreSQL gets an unreachable server and an unknown
    // database name, SQLite gets a corrupt file and a missing folder, and both get a schema newer
    // than the service knows.
    void refusesDatabasesItCannotServe_data()
    {
        QTest::addColumn<QByteArray>("content"); // SQLite: the file's bytes; empty: no file in a missing folder
        QTest::addColumn<int>("version");        // > 0: a valid database of that schema version
        QTest::addColumn<QString>("database");   // given: this instead of a fresh one
        if (test::onPostgres()) {
            QTest::newRow("newer schema") << QByteArray() << 999 << QString();
            // A loopback URL that the test expects no server to answer.
            QTest::newRow("no server") << QByteArray() << 0 << u"postgresql://korvex@127.0.0.1:1/korvex"_s;
            QTest::newRow("no such database") << QByteArray() << 0 << u"missing"_s;
            return;
        }
        // 4096 bytes of 'x' written over the fresh file, so it is not a valid SQLite database.
        QTest::newRow("not a database") << QByteArray(4096, 'x') << 0 << QString();
        QTest::newRow("missing folder") << QByteArray() << 0 << QString();
        QTest::newRow("newer schema") << QByteArray() << 999 << QString();
    }

    void refusesDatabasesItCannotServe()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, version);
        QFETCH(QString, database);
        QTemporaryDir dir;
        // An empty location means the fixture could not create the database, and storeError holds
        // the reason.
        QString location = test::newDatabase(dir, u"refused"_s);
        QVERIFY2(!location.isEmpty(), qPrintable(test::storeError()));
        if (database == u"missing"_s) {
            // Keeps everything up to and including the last slash and replaces the final name. For
            // example, a location ending in "/refused" becomes one ending in "/missing", a
            // database that was never created.
            location = location.left(location.lastIndexOf(u'/') + 1) + u"missing"_s;
        } else if (!database.isEmpty()) {
            location = database;
        } else if (!content.isEmpty()) {
            QFile file(location);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else if (version > 0) {
            // The first open must succeed so that a full current schema exists before its version
            // number is raised.
            openStoreService(location); // creates the current schema
            test::setSchemaVersion(location, version);
        } else {
            // Points into a subfolder that was never created inside the temporary directory.
            location = dir.filePath(u"missing/store.sqlite"_s);
        }
        // Every row, whatever its cause, must surface as StoreFailure.
        QCOMPARE(errorNumber([&] { openStoreService(location); }), int(StoreFailure));
        // A refused newer schema must be left as it was: the version still reads 999 and the
        // filter table is still empty, so the service neither migrated nor seeded it. PostgreSQL
        // keeps the version in korvex_schema and SQLite keeps it in user_version.
        if (version > 0) { // refused unchanged
            QCOMPARE(test::scalar(location, test::onPostgres() ? u"SELECT version FROM korvex_schema"_s
                                                               : u"PRAGMA user_version"_s),
                version);
            QCOMPARE(test::scalar(location, u"SELECT COUNT(*) FROM filter"_s), 0);
        }
    }

    void storedRecords_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");

        // One row per property check: class, object id, property name and the exact QVariant
        // expected.
        const auto row = [](const char* tag, const QString& c, const QString& id, const QString& p, const QVariant& v) {
            QTest::newRow(tag) << c << id << p << v;
        };
        const QString pers = u"KX.ParPersEdv"_s;
        row("Aktiv", pers, u"1||DEM"_s, u"Aktiv"_s, u"J"_s);
        row("Aktiv inactive", pers, u"1||ALT"_s, u"Aktiv"_s, u"N"_s);
        // property returns the text in its stored 7-bit form, not the display form that
        // conversionMethodsReturnDisplayForm expects for the same name.
        row("PNAME 7-bit", pers, u"1||DEM"_s, u"PNAME"_s, u"J}rgen Wei~"_s);
        row("PNR", pers, u"1||DEM"_s, u"PNR"_s, u"1001"_s);
        row("ABTNR", pers, u"1||DEM"_s, u"ABTNR"_s, u"90"_s);
        row("DW", pers, u"1||DEM"_s, u"DW"_s, u"1"_s);
        row("BERGRP", pers, u"1||DEM"_s, u"BERGRP"_s, u"ADMIN"_s);
        // The key inside an id may itself contain 7-bit replacement characters, and it is matched
        // as stored.
        row("7-bit code", pers, u"1||M]L"_s, u"PNAME"_s, u"Bj|rn M}ller"_s);
        // Reached only through company 2's session; see propertyOf.
        row("other company", pers, u"2||DEM"_s, u"PNR"_s, u"2001"_s);
        // For personnel, sys_ID gives back the whole "company||key" id as text, while for
        // connections it is a qint64 number.
        row("sys_ID", pers, u"1||DEM"_s, u"sys_ID"_s, u"1||DEM"_s);
        const QString abt = u"KX.ParPersAbt"_s;
        row("abtbez", abt, u"1||90"_s, u"abtbez"_s, u"Verwaltung S}d"_s);
        row("dept ABTNR", abt, u"1||90"_s, u"ABTNR"_s, u"90"_s);
        row("HAbtNr", abt, u"1||90"_s, u"HAbtNr"_s, u"9"_s);
        const QString basis = u"KX.PersBasis"_s;
        row("Fax", basis, u"1||1001"_s, u"Fax"_s, u"089 4711-190"_s);
        row("email", basis, u"1||1001"_s, u"email"_s, u"j.weiss@korvex-demo.de"_s);
        const QString conn = u"KX.KassaSW"_s;
        // Connection ids are plain numbers without a company prefix. sys_ID and Type are expected
        // as qint64, and the other connection fields as text.
        row("sys_ID number", conn, u"2"_s, u"sys_ID"_s, QVariant(qint64(2)));
        row("Firma", conn, u"2"_s, u"Firma"_s, u"1"_s);
        row("FIL", conn, u"2"_s, u"FIL"_s, u"1"_s);
        row("ip", conn, u"2"_s, u"ip"_s, u"127.0.0.2"_s);
        row("PORT", conn, u"2"_s, u"PORT"_s, u"1973"_s);
        row("NAMESPACE", conn, u"2"_s, u"NAMESPACE"_s, u"KORVEX"_s);
        row("Type", conn, u"3"_s, u"Type"_s, QVariant(qint64(1)));
    }

    void storedRecords()
    {
        QFETCH(QString, className);
        QFETCH(QString, id);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QCOMPARE(propertyOf(className, id, property), value);
    }

    // The method names differ in letter case from class to class, for example
    // "ABTBEZlogicaltoodbc". errors_data shows that a wrongly cased personnel method name is
    // UnknownMethod, so each name must be written exactly as the class has it.
    void conversionMethodsReturnDisplayForm_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("display");
        QTest::newRow("PNAME") << u"KX.ParPersEdv"_s << u"1||DEM"_s << u"PNAMELogicalToODBC"_s << u"PNAME"_s
                               << u"Jürgen Weiß"_s;
        QTest::newRow("abtbez") << u"KX.ParPersAbt"_s << u"1||90"_s << u"ABTBEZlogicaltoodbc"_s << u"abtbez"_s
                                << u"Verwaltung Süd"_s;
        QTest::newRow("email") << u"KX.PersBasis"_s << u"1||1001"_s << u"EMailLogicalToODBC"_s << u"email"_s
                               << u"j.weiss@korvex-demo.de"_s;
    }

    void conversionMethodsReturnDisplayForm()
    {
        QFETCH(QString, className);
        QFETCH(QString, id);
        QFETCH(QString, method);
        QFETCH(QString, property);
        QFETCH(QString, display);
        auto object = m_fx.session().openObject(className, id);
        // The argument is the raw stored value read from the same object, and the result is
        // compared as text with the display form.
        QCOMPARE(object->call(method, {object->property(property)}).toString(), display);
    }

    void connectionEntrySaves()
    {
        // (Only to the signed-on company: moving an entry to another one is refused,
        // tst_companyrule.)
        auto entry = m_fx.session().openObject(u"KX.KassaSW"_s, u"1"_s);
        // Writes every writable field of entry 1. FIL is given as a number but read back as the
        // text "4", while Type stays a qint64.
        entry->setProperty(u"Firma"_s, u"1"_s);
        entry->setProperty(u"FIL"_s, qint64(4));
        entry->setProperty(u"ip"_s, u"10.0.0.9"_s);
        entry->setProperty(u"PORT"_s, u"1999"_s);
        entry->setProperty(u"NAMESPACE"_s, u"KORVEX"_s);
        entry->setProperty(u"Type"_s, qint64(0));
        entry->save();
        // A fresh session has no cached object, so these values must come from what save wrote to
        // the store.
        auto again = m_fx.newSession()->openObject(u"KX.KassaSW"_s, u"1"_s);
        QCOMPARE(again->property(u"Firma"_s).toString(), u"1"_s);
        QCOMPARE(again->property(u"FIL"_s).toString(), u"4"_s);
        QCOMPARE(again->property(u"ip"_s).toString(), u"10.0.0.9"_s);
        QCOMPARE(again->property(u"PORT"_s).toString(), u"1999"_s);
        QCOMPARE(again->property(u"Type"_s), QVariant(qint64(0)));
    }

    void queries_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("queryName");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QList<QVariantList>>("rows");

        // Builds one expected KkrSuche row: number as text, upper-case short description, name in
        // stored form, postcode and street.
        const auto k = [](qint64 nr, const QString& kbez, const QString& name, const QString& plz, const QString& street) {
            return QVariantList{QString::number(nr), kbez, name, plz, street};
        };
        // Parameters are type and name prefix. An empty prefix returns every type-0 connection as
        // id and name.
        QTest::newRow("connections of type 0") << u"KX.KassaSW"_s << u"ConnStrg"_s << QVariantList{qint64(0), u""_s}
                                               << QList<QVariantList>{{qint64(1), u"Zentrale"_s}, {qint64(2), u"Filiale Nord"_s}};
        // The prefix "fIL" still matches "Filiale Nord", but not "Zentrale".
        QTest::newRow("connections by name prefix, case ignored")
            << u"KX.KassaSW"_s << u"ConnStrg"_s << QVariantList{qint64(0), u"fIL"_s}
            << QList<QVariantList>{{qint64(2), u"Filiale Nord"_s}};
        // The third parameter "J" keeps only active groups, so group 09 appears only in the next
        // row, where it is empty.
        QTest::newRow("active customer groups") << u"KX.ParKundenGruppen"_s << u"Gruppen"_s
                                                << QVariantList{u"1"_s, u""_s, u"J"_s}
                                                << QList<QVariantList>{{u"01"_s, u"Privatkunden"_s}, {u"05"_s, u"\\ffentliche Hand"_s}};
        QTest::newRow("all customer groups") << u"KX.ParKundenGruppen"_s << u"Gruppen"_s
                                             << QVariantList{u"1"_s, u""_s, u""_s}
                                             << QList<QVariantList>{{u"01"_s, u"Privatkunden"_s},
                                                    {u"05"_s, u"\\ffentliche Hand"_s}, {u"09"_s, u"Gesperrte Kunden"_s}};
        // Company 1, kind "L": only the supplier account kinds come back.
        QTest::newRow("supplier account kinds") << u"KX.KontoSammelKontoKreis"_s << u"SaKontoBez"_s
                                                << QVariantList{u"1"_s, u"L"_s, u""_s, u""_s}
                                                << QList<QVariantList>{{u"1"_s, u"Warenlieferanten Inland"_s},
                                                       {u"2"_s, u"Warenlieferanten \\sterreich"_s}};
        // 10003 comes before 10001, so this list is not ordered by number; the checks in
        // listsLongerThanAPage skip its order for the same reason.
        QTest::newRow("customers by short description")
            << u"KX.Windows"_s << u"KkrSuche"_s << QVariantList{u"1"_s, u"K"_s, u"MUE"_s, u""_s}
            << QList<QVariantList>{k(10003, u"MÜHLBAUER ANNA"_s, u"M}hlbauer, Anna"_s, u"85221"_s, u"Gartenweg 3"_s),
                   k(10001, u"MÜLLER JÜRGEN"_s, u"M}ller, J}rgen"_s, u"80331"_s, u"Hauptstra~e 1"_s)};
        // A lower-case search in display form still finds the record stored in 7-bit form.
        QTest::newRow("search text in display form") << u"KX.Windows"_s << u"KkrSuche"_s
                                                     << QVariantList{u"1"_s, u"K"_s, u"mül"_s, u""_s}
                                                     << QList<QVariantList>{k(10001, u"MÜLLER JÜRGEN"_s, u"M}ller, J}rgen"_s,
                                                            u"80331"_s, u"Hauptstra~e 1"_s)};
        // This matches on the name column, even though the short description, "STADT FREISING",
        // does not start with the search text.
        QTest::newRow("customers by name") << u"KX.Windows"_s << u"KkrSuche"_s
                                           << QVariantList{u"1"_s, u"K"_s, u"GROSSE"_s, u""_s}
                                           << QList<QVariantList>{k(10002, u"STADT FREISING"_s,
                                                  u"Gro~e Kreisstadt Freising"_s, u"85354"_s, u"Marienplatz 7"_s)};
        // The group filter "05" combined with "M" leaves no customer.
        QTest::newRow("customers of a group") << u"KX.Windows"_s << u"KkrSuche"_s
                                              << QVariantList{u"1"_s, u"K"_s, u"M"_s, u"05"_s} << QList<QVariantList>{};
        QTest::newRow("suppliers of kind 1") << u"KX.Windows"_s << u"KkrSuche"_s
                                             << QVariantList{u"1"_s, u"L"_s, u"K"_s, u"1"_s}
                                             << QList<QVariantList>{k(70001, u"KÖHLER GARTENGERÄTE"_s,
                                                    u"K|hler Gartenger{te GmbH"_s, u"80469"_s, u"Schlo~allee 12"_s)};
        QTest::newRow("supplier of another kind") << u"KX.Windows"_s << u"KkrSuche"_s
                                                  << QVariantList{u"1"_s, u"L"_s, u"B"_s, u"1"_s} << QList<QVariantList>{};
        // With no expected rows, queries asks for one column.
        QTest::newRow("filters of company 2") << u"Filter.Auswahl"_s << u"ArtBezeich"_s << QVariantList{u"2"_s}
                                              << QList<QVariantList>{};
    }

    void queries()
    {
        QFETCH(QString, className);
        QFETCH(QString, queryName);
        QFETCH(QVariantList, params);
        QFETCH(QList<QVariantList>, rows);
        // With no expected row there is nothing to count columns from, so one column is requested.
        const int columns = rows.isEmpty() ? 1 : int(rows.first().size());
        QCOMPARE(m_fx.query(className, queryName, params, columns), rows);
    }

    // Lists longer than the pages a result set reads: every row once, in the list's order.
    void listsLongerThanAPage_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("queryName");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("insert"); // SQL over n(i), i = 1..count
        QTest::addColumn<int>("count");      // rows the query answers

        // A recursive CTE producing i = 1..1200, put in front of each insert below.
        const QString numbers = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "_s;
        // i * 7 % 1201 runs through 1..1200 in scrambled order, so rows are inserted out of
        // numeric order. For example, i = 1 gives 10007 and i = 172 gives 1204 % 1201 = 3, so
        // 10003.
        QTest::newRow("filters in numeric order")
            << u"Filter.Auswahl"_s << u"ArtBezeich"_s << QVariantList{u"1"_s}
            << numbers + u"INSERT INTO filter (firma, typ, nr, bezeichnung) SELECT '1', 'A', CAST(10000 + i * 7 % 1201 AS TEXT), 'F' FROM n"_s
            << 1200 + 3; // and the fixture's three
        // The names "Kasse 1" to "Kasse 1200" all match the prefix "kasse" with case ignored.
        QTest::newRow("connections") << u"KX.KassaSW"_s << u"ConnStrg"_s << QVariantList{qint64(0), u"kasse"_s}
            << numbers + u"INSERT INTO kassasw (name, firma, fil, ip, port, namespace, typ) SELECT 'Kasse ' || i, '1', '1', 'h', '1', 'KORVEX', 0 FROM n"_s
            << 1200;
        // Codes are text such as "G7" and "G14". Together with the fixture's two active groups
        // that makes 1202 rows.
        QTest::newRow("customer groups") << u"KX.ParKundenGruppen"_s << u"Gruppen"_s << QVariantList{u"1"_s, u""_s, u"J"_s}
            << numbers + u"INSERT INTO kundengruppe (firma, code, bezeichnung, aktiv) SELECT '1', 'G' || (i * 7 % 1201), 'g', 'J' FROM n"_s
            << 1200 + 2;
        // Kind K codes plus the one kind K entry in the fixture give 1201.
        QTest::newRow("account kinds") << u"KX.KontoSammelKontoKreis"_s << u"SaKontoBez"_s << QVariantList{u"1"_s, u"K"_s, u""_s, u""_s}
            << numbers + u"INSERT INTO kontokreis (firma, art, code, bezeichnung) SELECT '1', 'K', 'K' || (i * 7 % 1201), 'k' FROM n"_s
            << 1200 + 1;
        // All 1200 inserted partners match "ZZ", but the search answers no more than 1000 rows.
        QTest::newRow("customer search stops at 1000 rows")
            << u"KX.Windows"_s << u"KkrSuche"_s << QVariantList{u"1"_s, u"K"_s, u"ZZ"_s, u""_s}
            << numbers + u"INSERT INTO partner (firma, art, nr, kbez, such_kbez, name, such_name, plz, ort, strasse, gruppe)"
                         " SELECT '1', 'K', 50000 + i, 'ZZ', 'ZZ' || (i % 3), 'n', 'N', '1', 'o', 's', '01' FROM n"_s
            << 1000;
    }

    void listsLongerThanAPage()
    {
        QFETCH(QString, className);
        QFETCH(QString, queryName);
        QFETCH(QVariantList, params);
        QFETCH(QString, insert);
        QFETCH(int, count);
        // A separate fixture, so the 1200 inserted rows never reach m_fx.
        ServiceFixture fx;
        QVERIFY(fx.ok());
        runSql(fx.database(), {insert});
        // Only the first two columns are read. Their pair identifies a row, so the set below
        // catches any row answered twice.
        const QList<QVariantList> rows = fx.query(className, queryName, params, 2);
        QCOMPARE(rows.size(), count);
        QSet<QString> seen;
        for (const QVariantList& row : rows)
            seen.insert(row.first().toString() + u'|' + row.at(1).toString());
        QCOMPARE(seen.size(), count);
        // The order each list promises: numbers in numeric order, codes and ids ascending.
        const auto key = [&](const QVariantList& row) -> QVariant {
            // Filter numbers come back as text in the second column, so they are compared as
            // numbers.
            if (className == u"Filter.Auswahl"_s)
                return row.at(1).toString().toLongLong();
            return row.first();
        };
        // For every class except KX.Windows, each key must be strictly greater than the one
        // before, which also rules out repeats across page boundaries.
        for (qsizetype i = 1; i < rows.size() && className != u"KX.Windows"_s; ++i)
            QVERIFY2(QVariant::compare(key(rows.at(i - 1)), key(rows.at(i))) == QPartialOrdering::Less,
                qPrintable(rows.at(i).first().toString()));
    }

    void errors_data()
    {
        QTest::addColumn<SessionWork>("work");
        QTest::addColumn<int>("number");
        // Each row pairs a callable, run on the default session, with the error number it must
        // raise.
        const auto row = [](const char* tag, int number, SessionWork work) { QTest::newRow(tag) << work << number; };

        row("unknown class", UnknownClass, [](ServiceSession& s) { s.openObject(u"KX.Nope"_s, u"1"_s); });
        row("unknown class, new", UnknownClass, [](ServiceSession& s) { s.newObject(u"KX.Nope"_s); });
        row("unknown class, query", UnknownClass, [](ServiceSession& s) { s.createResultSet(u"Nope"_s, u"Gruppen"_s); });
        // The personnel class can be opened but not created, and newObject reports that as
        // UnknownClass.
        row("class without new objects", UnknownClass, [](ServiceSession& s) { s.newObject(u"KX.ParPersEdv"_s); });
        // KX.Windows is the opposite case: newObject works (used below), but opening a stored
        // object is UnknownObject.
        row("class without stored objects", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.Windows"_s, u"1"_s); });
        row("unknown user", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.ParPersEdv"_s, u"1||XYZ"_s); });
        // Malformed ids raise UnknownObject, the same as ids that are simply absent.
        row("id without company", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.ParPersEdv"_s, u"DEM"_s); });
        row("id without key", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.ParPersEdv"_s, u"1||"_s); });
        row("department not a number", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.ParPersAbt"_s, u"1||x"_s); });
        row("unknown connection", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.KassaSW"_s, u"255"_s); });
        row("connection id not a number", UnknownObject, [](ServiceSession& s) { s.openObject(u"KX.KassaSW"_s, u"1;x"_s); });
        row("unknown property", UnknownProperty, [](ServiceSession& s) {
            s.openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s)->property(u"Passwort"_s);
        });
        // Writing a read-only property reports UnknownProperty, the same as an unknown name.
        row("read-only property", UnknownProperty, [](ServiceSession& s) {
            s.openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s)->setProperty(u"Aktiv"_s, u"N"_s);
        });
        row("connection id is read-only", UnknownProperty, [](ServiceSession& s) {
            s.openObject(u"KX.KassaSW"_s, u"1"_s)->setProperty(u"sys_ID"_s, qint64(9));
        });
        // Writes are type-checked: Type needs a number, and text fields refuse a line feed.
        row("connection type not a number", BadArguments, [](ServiceSession& s) {
            s.openObject(u"KX.KassaSW"_s, u"1"_s)->setProperty(u"Type"_s, u"abc"_s);
        });
        row("connection text with line feed", BadArguments, [](ServiceSession& s) {
            s.openObject(u"KX.KassaSW"_s, u"1"_s)->setProperty(u"ip"_s, u"a\nb"_s);
        });
        row("property of a method object", UnknownProperty, [](ServiceSession& s) {
            s.newObject(u"KX.Windows"_s)->property(u"x"_s);
        });
        // Only the case differs from PNAMELogicalToODBC, which is enough to make the method
        // unknown.
        row("unknown method", UnknownMethod, [](ServiceSession& s) {
            s.openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s)->call(u"pnamelogicaltoodbc"_s, {u"x"_s});
        });
        row("conversion without argument", BadArguments, [](ServiceSession& s) {
            s.openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s)->call(u"PNAMELogicalToODBC"_s, {});
        });
        row("conversion of a boolean", BadArguments, [](ServiceSession& s) {
            s.openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s)->call(u"PNAMELogicalToODBC"_s, {true});
        });
        // Xecute needs exactly one text argument: none at all and a number are both BadArguments.
        row("Xecute without line", BadArguments, [](ServiceSession& s) { s.newObject(u"KX.Windows"_s)->call(u"Xecute"_s, {}); });
        row("Xecute of a number", BadArguments, [](ServiceSession& s) {
            s.newObject(u"KX.Windows"_s)->call(u"Xecute"_s, {qint64(1)});
        });
        row("unknown query", UnknownQuery, [](ServiceSession& s) { s.createResultSet(u"KX.Windows"_s, u"Nope"_s); });
        // Gruppen exists, but only on KX.ParKundenGruppen, so asking for it on another class is
        // UnknownQuery.
        row("query of another class", UnknownQuery, [](ServiceSession& s) { s.createResultSet(u"KX.Windows"_s, u"Gruppen"_s); });
        // Gruppen takes three parameters and ArtBezeich takes one. Both too few and too many are
        // refused at execute.
        row("too few parameters", BadArguments, [](ServiceSession& s) {
            s.createResultSet(u"KX.ParKundenGruppen"_s, u"Gruppen"_s)->execute({u"1"_s});
        });
        row("too many parameters", BadArguments, [](ServiceSession& s) {
            s.createResultSet(u"Filter.Auswahl"_s, u"ArtBezeich"_s)->execute({u"1"_s, u"2"_s});
        });
        row("boolean parameter", BadArguments, [](ServiceSession& s) {
            s.createResultSet(u"Filter.Auswahl"_s, u"ArtBezeich"_s)->execute({true});
        });
        // A kind other than the K and L used in queries_data is refused.
        row("unknown search kind", BadArguments, [](ServiceSession& s) {
            s.createResultSet(u"KX.Windows"_s, u"KkrSuche"_s)->execute({u"1"_s, u"X"_s, u"A"_s, u""_s});
        });
        // Before the first next there is no current row.
        row("column before next", NoCurrentRow, [](ServiceSession& s) {
            auto rs = s.createResultSet(u"KX.KassaSW"_s, u"ConnStrg"_s);
            rs->execute({qint64(0), u""_s});
            rs->column(1);
        });
        row("column after the end", NoCurrentRow, [](ServiceSession& s) {
            auto rs = s.createResultSet(u"KX.KassaSW"_s, u"ConnStrg"_s);
            rs->execute({qint64(0), u""_s});
            // Once next has returned false, the cursor is past the end.
            while (rs->next()) { }
            rs->column(1);
        });
        // Columns are numbered from 1, so 0 is out of range.
        row("column 0", BadArguments, [](ServiceSession& s) {
            auto rs = s.createResultSet(u"KX.KassaSW"_s, u"ConnStrg"_s);
            rs->execute({qint64(0), u""_s});
            rs->next();
            rs->column(0);
        });
        row("column past the last", BadArguments, [](ServiceSession& s) {
            auto rs = s.createResultSet(u"KX.KassaSW"_s, u"ConnStrg"_s);
            rs->execute({qint64(0), u""_s});
            rs->next();
            // An index past the last column is BadArguments, not NoCurrentRow, because a row is
            // current here.
            rs->column(99);
        });
    }

    void errors()
    {
        QFETCH(SessionWork, work);
        QFETCH(int, number);
        // Each work item runs on the shared default session.
        QCOMPARE(errorNumber([&] { work(m_fx.session()); }), number);
    }
};

QTEST_GUILESS_MAIN(TestKorvexService)
#include "tst_korvexservice.moc"
