/*
 * Drives the Filter.Auswahl service object through the fixture's callFilter and query, covering
 * the per-type filter lists, reading entries one per call, number descriptions, and the save,
 * delete and till hand-over calls. A read answer is "cursor|row", and the next call sends that
 * cursor back until the cursor comes back empty. init builds a fresh fixture for every test
 * function and data row, so writes made by one test never reach the next. After each write,
 * readAll and numbersIn read the whole filter back, and refusedCalls checks that a refused call
 * leaves filter 1 as the fixture holds it.
 */
#include "ServiceFixture.h"

#include "service/Backend.h"
#include "store/SqlStore.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

// Filter.Auswahl: the filter lists, reading entries one per call, descriptions, and
// the writes the save sends (idempotent, one transaction each).
class TestFilterAuswahl final : public QObject {
    Q_OBJECT

private:
    // Replaced by init before every test function and data row; assigning a new fixture drops the
    // previous one, so no cleanup slot is needed.
    std::unique_ptr<test::ServiceFixture> m_fx;

    // Errors thrown by the service pass straight through, and tests read their number with
    // errorNumber.
    QVariant call(const QString& method, const QVariantList& args) { return m_fx->callFilter(method, args); }

    // Reads a filter as the grid does: until the answer's cursor is empty.
    QStringList readAll(const QString& method, const QString& filter)
    {
        // Only rows are kept. The cursor of the last answer, which is empty, is dropped together
        // with its row, so the closing answer "|" adds nothing.
        QStringList rows;
        QString cursor;
        for (int guard = 0; guard < 100; ++guard) {
            // The cursor sent is the one the previous answer returned; an empty string starts at
            // the beginning of the filter.
            const QString answer = call(method, {u"1"_s, filter, cursor}).toString();
            cursor = answer.section(u'|', 0, 0);
            if (cursor.isEmpty())
                return rows;
            // section(u'|', 1) keeps everything after the first '|', so a row that itself contains
            // '|' stays whole.
            rows.append(answer.section(u'|', 1));
        }
        // A filter that never returns an empty cursor within 100 calls ends with "endless", which
        // no expected list contains, so the test fails instead of hanging.
        return rows << u"endless"_s;
    }

    // Rows are "number\ndescription\nposition key", and this keeps only the first line. Because it
    // always calls ArtPosLesen, it reads article filters only.
    QStringList numbersIn(const QString& filter)
    {
        QStringList numbers;
        for (const QString& row : readAll(u"ArtPosLesen"_s, filter))
            numbers.append(row.section(u'\n', 0, 0));
        return numbers;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::ServiceFixture>();
        // A fixture that failed to set up stops the test here, before any call reaches a missing
        // database.
        QVERIFY(m_fx->ok());
    }

    void listsFiltersOfEachType_data()
    {
        QTest::addColumn<QString>("queryName");
        QTest::addColumn<QList<QVariantList>>("rows");
        // Rows are company, filter number and description. "2" comes before "10", so the list is
        // in numeric order, not string order.
        QTest::newRow("articles, numeric order")
            << u"ArtBezeich"_s
            << QList<QVariantList>{{u"1"_s, u"1"_s, u"GARTENSAISON FR]HJAHR"_s}, {u"1"_s, u"2"_s, u"LEER"_s},
                   {u"1"_s, u"10"_s, u"ZEHN"_s}};
        QTest::newRow("customers") << u"KundBezeich"_s
                                   << QList<QVariantList>{{u"1"_s, u"1"_s, u"STAMMKUNDEN M]NCHEN"_s}};
        QTest::newRow("suppliers") << u"LiefBezeich"_s << QList<QVariantList>{{u"1"_s, u"1"_s, u"HAUPTLIEFERANTEN"_s}};
    }

    void listsFiltersOfEachType()
    {
        QFETCH(QString, queryName);
        QFETCH(QList<QVariantList>, rows);
        // Each row compared has three values, matching the three columns of every expected row.
        QCOMPARE(m_fx->query(u"Filter.Auswahl"_s, queryName, {u"1"_s}, 3), rows);
    }

    void readsOneEntryPerCall_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("articles") << u"ArtPosLesen"_s << u"1"_s
                                  << QStringList{u"100001\nGießkanne grün 5 l\n1"_s, u"100006\nSpaten Edelstahl\n2"_s,
                                         u"100010\nÖlfarbe weiß\n3"_s};
        // An empty, unknown or blank filter answers "|" at once, so readAll returns no rows and
        // raises no error.
        QTest::newRow("empty filter") << u"ArtPosLesen"_s << u"2"_s << QStringList{};
        QTest::newRow("unknown filter") << u"ArtPosLesen"_s << u"99"_s << QStringList{};
        QTest::newRow("blank filter number") << u"ArtPosLesen"_s << u""_s << QStringList{};
        QTest::newRow("customers") << u"KundPosLesen"_s << u"1"_s << QStringList{u"10001\nMüller, Jürgen\n1"_s};
        QTest::newRow("suppliers") << u"LiefPosLesen"_s << u"1"_s << QStringList{u"70002\nBäuerle Holzhandel KG\n1"_s};
        // Filter 2 exists for articles, but KundPosLesen reads only customer filters, so it finds
        // nothing.
        QTest::newRow("type belongs to the method") << u"KundPosLesen"_s << u"2"_s << QStringList{};
    }

    void readsOneEntryPerCall()
    {
        QFETCH(QString, method);
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        QCOMPARE(readAll(method, filter), rows);
    }

    void cursorIsThePositionKey()
    {
        // The cursor is the position key of the last entry read, not a count. From cursor 2
        // (100006) the read goes straight to key 3, and from key 3 the answer is the end, "|".
        QCOMPARE(call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u""_s}).toString(), u"1|100001\nGießkanne grün 5 l\n1"_s);
        QCOMPARE(call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u"2"_s}).toString(), u"3|100010\nÖlfarbe weiß\n3"_s);
        QCOMPARE(call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u"3"_s}).toString(), u"|"_s);
        // A cursor that is not a number is refused instead of being read as the start.
        QCOMPARE(errorNumber([&] { call(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, u"x"_s}); }), int(BadArguments));
    }

    void describesNumbers_data()
    {
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("text");
        QTest::newRow("article") << QVariantList{u"1"_s, u"A"_s, u"100001"_s} << u"Gießkanne grün 5 l"_s;
        // Blanks around the number are trimmed, and the company and the number may also arrive as
        // integers.
        QTest::newRow("blanks around") << QVariantList{u"1"_s, u"A"_s, u" 100001 "_s} << u"Gießkanne grün 5 l"_s;
        QTest::newRow("number as integer") << QVariantList{u"1"_s, u"A"_s, qint64(100001)} << u"Gießkanne grün 5 l"_s;
        QTest::newRow("company as integer") << QVariantList{qint64(1), u"A"_s, u"100001"_s} << u"Gießkanne grün 5 l"_s;
        QTest::newRow("backquote kept") << QVariantList{u"1"_s, u"A"_s, u"100011"_s} << u"Übertopf `Terra`"_s;
        QTest::newRow("customer") << QVariantList{u"1"_s, u"K"_s, u"10001"_s} << u"Müller, Jürgen"_s;
        QTest::newRow("supplier") << QVariantList{u"1"_s, u"L"_s, u"70002"_s} << u"Bäuerle Holzhandel KG"_s;
        QTest::newRow("other company") << QVariantList{u"2"_s, u"A"_s, u"100001"_s} << u"Gießkanne Firma 2"_s;
        // An unknown number, a number of another type, an empty value or a value that is not a
        // number gives an empty description, not an error.
        QTest::newRow("unknown number") << QVariantList{u"1"_s, u"A"_s, u"999"_s} << QString();
        QTest::newRow("article number as customer") << QVariantList{u"1"_s, u"K"_s, u"100001"_s} << QString();
        QTest::newRow("empty") << QVariantList{u"1"_s, u"A"_s, u""_s} << QString();
        QTest::newRow("not a number") << QVariantList{u"1"_s, u"A"_s, u"12a"_s} << QString();
    }

    void describesNumbers()
    {
        QFETCH(QVariantList, args);
        QFETCH(QString, text);
        QCOMPARE(call(u"GetBezeich"_s, args).toString(), text);
    }

    void saveIsIdempotent()
    {
        // Saving 100002 twice, and saving 100001 that is already there, leaves one 100002, placed
        // last because it got the highest key.
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s});
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s});
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100001"_s});
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s, u"100002"_s}));
    }

    void saveCreatesAnUnknownFilter()
    {
        // The blanks around 77 are trimmed, and the unknown filter is created with an empty
        // description.
        call(u"speichern"_s, {u"1"_s, u" 77 "_s, u"A"_s, u"100003"_s});
        QCOMPARE(numbersIn(u"77"_s), QStringList{u"100003"_s});
        QVERIFY(m_fx->query(u"Filter.Auswahl"_s, u"ArtBezeich"_s, {u"1"_s}, 3)
                    .contains(QVariantList({u"1"_s, u"77"_s, u""_s})));
        // The customer list still has its single row, so the filter created by the article save is
        // an article filter only.
        QCOMPARE(m_fx->query(u"Filter.Auswahl"_s, u"KundBezeich"_s, {u"1"_s}, 3).size(), 1);
    }

    // Saving creates an unknown filter, so only a number may name it.
    void saveRefusesAFilterNumberThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("injection") << u"' OR '1'='1"_s;
        QTest::newRow("percent") << u"%"_s;
        QTest::newRow("negative") << u"-1"_s;
        QTest::newRow("hex") << u"0x10"_s;
        QTest::newRow("blank inside") << u"1 2"_s;
        QTest::newRow("plus") << u"+5"_s;
    }

    void saveRefusesAFilterNumberThatIsNoNumber()
    {
        QFETCH(QString, filter);
        // The list taken before the call proves that a refused save created no filter under the
        // odd name.
        const auto before = m_fx->query(u"Filter.Auswahl"_s, u"ArtBezeich"_s, {u"1"_s}, 3);
        QCOMPARE(errorNumber([&] { call(u"speichern"_s, {u"1"_s, filter, u"A"_s, u"100003"_s}); }), int(BadArguments));
        QCOMPARE(m_fx->query(u"Filter.Auswahl"_s, u"ArtBezeich"_s, {u"1"_s}, 3), before);
        QCOMPARE(numbersIn(filter), QStringList{});
    }

    void saveOfAnEmptyRowStoresNothing()
    {
        // An empty number is skipped without an error, while an unknown number such as 999 is
        // refused.
        call(u"speichern"_s, {u"1"_s, u"2"_s, u"A"_s, u""_s});
        QCOMPARE(numbersIn(u"2"_s), QStringList{});
    }

    void deleteIsIdempotentAndNeedsPositionAndNumber()
    {
        // The second delete finds nothing, and key 3 paired with 100001 does not match, so 100010
        // stays. A delete in unknown filter 99 is no error either.
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"2"_s, u"100006"_s});
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"2"_s, u"100006"_s});
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"3"_s, u"100001"_s}); // key of another entry
        call(u"loeschen"_s, {u"1"_s, u"99"_s, u"A"_s, u"1"_s, u"100001"_s}); // unknown filter
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100010"_s}));
    }

    // The client sends all deletions of a filter again at its next save; a key freed
    // and given to a new entry must not take that entry with it.
    void repeatedDeleteSparesANewEntryOnTheSameKey()
    {
        // Trace: 100010 leaves key 3, and 100004 is saved under a new key. The resent delete of
        // key 3 with 100010 finds nothing, and the resent save adds no second 100004.
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"3"_s, u"100010"_s});
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100004"_s});
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"3"_s, u"100010"_s});
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100004"_s});
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100004"_s}));
    }

    // Keys are never reused: the last entry removed and added again gets a new key, so
    // the resent deletion of the old key leaves it in place.
    void readdedEntryGetsANewKey()
    {
        // After the last entry, key 3, is removed, saving 100010 again gives it key 4 rather than
        // 3. The third line of the last row shows that key.
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"3"_s, u"100010"_s});
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100010"_s});
        QCOMPARE(readAll(u"ArtPosLesen"_s, u"1"_s).last().section(u'\n', 2, 2), u"4"_s);
        // Key 3 no longer exists, so this resent delete leaves the re-added 100010 in place.
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"3"_s, u"100010"_s});
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s}));
    }

    // A database filled in bulk at schema version 3 kept letzte_pos at 0 next to its
    // entries; opened by this korvexd, a new entry still gets a key of its own.
    void bulkRowsOfVersionThreeKeepTheirKeys()
    {
        // Only SQLite databases can be set back to version 3; PostgreSQL ones are skipped.
        if (test::onPostgres())
            QSKIP("SQLite files only: a PostgreSQL database starts at schema version 4");
        // Such a database has none of the tables and columns of later versions either.
        test::runSql(m_fx->database(), {u"UPDATE filter SET letzte_pos = 0"_s, u"DROP TABLE filter_stand"_s,
                                           u"DROP TABLE filter_verlauf"_s, u"ALTER TABLE sortiment_kassa DROP COLUMN anzahl"_s});
        // Marking the database as version 3 makes the next open run the migrations.
        test::setSchemaVersion(m_fx->database(), 3);
        openStoreService(m_fx->database(), {PasswordCost::minimum(), {}}); // migrates
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100004"_s});
        // Even with letzte_pos reset to 0, the new entry gets key 4, above the existing keys 1 to
        // 3, and the old entries keep theirs.
        QCOMPARE(readAll(u"ArtPosLesen"_s, u"1"_s).last().section(u'\n', 2, 2), u"4"_s);
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s, u"100004"_s}));
    }

    void handOverToTillsIsRecorded()
    {
        // Both hand-overs of filter 1 are recorded, so a repeated call counts twice; filter 2 was
        // never handed over and counts 0.
        call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        SqlStore store(m_fx->database());
        QCOMPARE(store.tillHandoverCount(u"1"_s, u"1"_s), 2);
        QCOMPARE(store.tillHandoverCount(u"1"_s, u"2"_s), 0);
    }

    void refusedCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<int>("number");
        // "Speichern" differs from "speichern" only in case and counts as an unknown method.
        QTest::newRow("unknown method") << u"Speichern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"100002"_s}
                                        << int(UnknownMethod);
        QTest::newRow("save, unknown number") << u"speichern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"999"_s}
                                              << int(BadArguments);
        QTest::newRow("save, not a number") << u"speichern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"1x"_s}
                                            << int(BadArguments);
        QTest::newRow("save, no filter number") << u"speichern"_s << QVariantList{u"1"_s, u" "_s, u"A"_s, u"100002"_s}
                                                << int(BadArguments);
        // Twenty-one nines are too long for a filter number and are refused like a blank one.
        QTest::newRow("save, filter number too long")
            << u"speichern"_s << QVariantList{u"1"_s, QString(21, u'9'), u"A"_s, u"100002"_s} << int(BadArguments);
        QTest::newRow("save, unknown type") << u"speichern"_s << QVariantList{u"1"_s, u"1"_s, u"X"_s, u"100002"_s}
                                            << int(BadArguments);
        QTest::newRow("save, three arguments") << u"speichern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s}
                                               << int(BadArguments);
        QTest::newRow("delete, key not a number")
            << u"loeschen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"k"_s, u"100001"_s} << int(BadArguments);
        QTest::newRow("delete, four arguments") << u"loeschen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"1"_s}
                                                << int(BadArguments);
        QTest::newRow("describe, unknown type") << u"GetBezeich"_s << QVariantList{u"1"_s, u"Q"_s, u"1"_s}
                                                << int(BadArguments);
        QTest::newRow("read, two arguments") << u"ArtPosLesen"_s << QVariantList{u"1"_s, u"1"_s} << int(BadArguments);
        // A boolean in place of the filter number is refused instead of being converted.
        QTest::newRow("tills, boolean") << u"SortimentKassa"_s << QVariantList{u"1"_s, true} << int(BadArguments);
    }

    void refusedCalls()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(int, number);
        QCOMPARE(errorNumber([&] { call(method, args); }), number);
        // No refused call may change filter 1, which must still read as the fixture holds it.
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s}));
    }
};

QTEST_GUILESS_MAIN(TestFilterAuswahl)
#include "tst_filterauswahl.moc"
