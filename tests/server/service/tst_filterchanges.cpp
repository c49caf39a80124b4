/*
 * Tests Filter.Auswahl through a ServiceFixture that is rebuilt before each test function, so
 * every test starts from the same data: article filter 1 holding 100001, 100006 and 100010, three
 * article filters listed, and an empty history. The tests call methods by name with string
 * arguments and split the pipe-separated answers. They then check the outcome against the filter's
 * entries, the ArtBezeich list, the Verlauf query and raw row counts in filter_verlauf and
 * filter_stand. Refusals are compared by the ServiceError number that errorNumber reports. One
 * test runs four sessions on their own threads, each holding a thread connection, to check that
 * saves made against a count they read are serialised.
 */
#include "ServiceFixture.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

// Filter.Auswahl's management of whole filters, the change count a save is checked
// against, and the history: each write one transaction with its count and history rows,
// refusals changing and recording nothing, and concurrent saves of one filter serialised.
class TestFilterChanges final : public QObject {
    Q_OBJECT

private:
    // Replaced in init, so a fixture lives for exactly one test function and the previous one is
    // destroyed there.
    std::unique_ptr<test::ServiceFixture> m_fx;

    // Joins numbers with character 0xFF, the separator used by the list arguments of aendern and
    // Vorhanden and by Vorhanden's answer; {"100002", "100001"} becomes "100002", 0xFF, "100001".
    static QString list(const QStringList& numbers) { return numbers.join(QChar(0xff)); }

    QVariant call(const QString& method, const QVariantList& args) { return m_fx->callFilter(method, args); }
    // Makes a fresh Filter.Auswahl object in the given session for every call, so the call acts
    // under that session's sign-on; a colleague's save then shows the colleague's sign in Stand.
    static QVariant callOn(ServiceSession& session, const QString& method, const QVariantList& args)
    {
        return session.newObject(u"Filter.Auswahl"_s)->call(method, args);
    }

    // The Stand without its time (its form is checked once).
    QString stand(const QString& filter, const QString& typ = u"A"_s)
    {
        // Stand answers "count|sign|name|time"; keeping fields 0 to 2 drops the time, so a filter
        // never changed reads "0||" and one changed three times by DEM reads "3|DEM|" plus the
        // user's name.
        return call(u"Stand"_s, {u"1"_s, filter, typ}).toString().section(u'|', 0, 2);
    }

    // Walks ArtPosLesen page by page, starting from an empty cursor and passing back field 0 of
    // each answer; only the first line after the first '|' is taken from each page.
    QStringList numbersIn(const QString& filter)
    {
        QStringList numbers;
        QString cursor;
        for (int guard = 0; guard < 1000; ++guard) {
            const QString answer = call(u"ArtPosLesen"_s, {u"1"_s, filter, cursor}).toString();
            cursor = answer.section(u'|', 0, 0);
            // An answer with an empty cursor ends the walk and contributes no number, so an
            // unknown or empty filter gives an empty list.
            if (cursor.isEmpty())
                return numbers;
            numbers.append(answer.section(u'|', 1).section(u'\n', 0, 0));
        }
        // After 1000 pages the walk stops, and "endless" makes any comparison fail instead of
        // letting the test hang.
        return numbers << u"endless"_s;
    }

    // The history of an article filter, newest first: "action number description source"
    // per row.
    QStringList history(const QString& filter, const QString& number = QString())
    {
        QStringList rows;
        // Verlauf rows have seven columns; columns 1 and 2 hold the sign and name of who acted,
        // and 3 to 6 the action, number, description and source. An empty number asks for the rows
        // of every number.
        const auto all = m_fx->query(u"Filter.Auswahl"_s, u"Verlauf"_s, {u"1"_s, filter, u"A"_s, number}, 7);
        for (const QVariantList& row : all) {
            const QStringList fields{row.at(3).toString(), row.at(4).toString(), row.at(5).toString(),
                row.at(6).toString()};
            // Empty fields leave their spaces inside the row, so a rename reads "umbenannt  GRÜN"
            // with two spaces; trimming removes only the trailing ones, so a delete reads just
            // "gelöscht".
            rows.append(fields.join(u' ').trimmed());
        }
        return rows;
    }

    // Counts the history of every filter and company, so a result of zero proves that nothing at
    // all was recorded.
    qint64 historyRows() { return test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM filter_verlauf"_s); }

    // Each row is company, filter number and description, and the list is compared whole to detect
    // made, renamed or removed filters.
    QList<QVariantList> articleFilters() { return m_fx->query(u"Filter.Auswahl"_s, u"ArtBezeich"_s, {u"1"_s}, 3); }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::ServiceFixture>();
        // A fixture that failed to start fails the test here, before any call is made.
        QVERIFY(m_fx->ok());
    }

    void aFilterNeverChangedStandsAtZero()
    {
        QCOMPARE(call(u"Stand"_s, {u"1"_s, u"1"_s, u"A"_s}).toString(), u"0|||"_s);
        // An unknown number answers exactly like an existing filter that was never changed, with
        // count 0 and no sign, name or time.
        QCOMPARE(call(u"Stand"_s, {u"1"_s, u"99"_s, u"A"_s}).toString(), u"0|||"_s);
        QCOMPARE(history(u"1"_s), QStringList{});
    }

    void createRenameCopyDelete()
    {
        // Number and description are passed padded; the filter is stored as "20" with "NEUER
        // FILTER", as the ArtBezeich check shows. The answer is the new Stand: count 1 with a
        // millisecond UTC time.
        const QString made = call(u"anlegen"_s, {u"1"_s, u" 20 "_s, u"A"_s, u" NEUER FILTER "_s}).toString();
        static const QRegularExpression form(
            u"^1\\|DEM\\|Jürgen Weiß\\|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"_s);
        QVERIFY2(form.match(made).hasMatch(), qPrintable(made));
        QCOMPARE(call(u"Stand"_s, {u"1"_s, u"20"_s, u"A"_s}).toString(), made);
        QVERIFY(articleFilters().contains(QVariantList({u"1"_s, u"20"_s, u"NEUER FILTER"_s})));

        QCOMPARE(call(u"umbenennen"_s, {u"1"_s, u"20"_s, u"A"_s, u"GR]N"_s}).toString().section(u'|', 0, 0), u"2"_s);
        // Renaming to the same name again answers count 2 once more: a rename that changes nothing
        // does not move the count, and the history holds a single "umbenannt" row.
        QCOMPARE(call(u"umbenennen"_s, {u"1"_s, u"20"_s, u"A"_s, u"GR]N"_s}).toString().section(u'|', 0, 0), u"2"_s);
        // This save is checked against count 2 and adds two numbers in one step, moving the count
        // to 3; the entries keep the order in which they were added.
        call(u"aendern"_s, {u"1"_s, u"20"_s, u"A"_s, u"2"_s, u""_s, list({u"100002"_s, u"100001"_s})});

        // The copy starts its own count at 1 and carries the entries in the same order, so its
        // first ArtPosLesen page equals that of the source.
        QCOMPARE(call(u"kopieren"_s, {u"1"_s, u"20"_s, u"A"_s, u"21"_s, u"KOPIE"_s}).toString().section(u'|', 0, 2),
            u"1|DEM|Jürgen Weiß"_s);
        QCOMPARE(numbersIn(u"21"_s), (QStringList{u"100002"_s, u"100001"_s}));
        QCOMPARE(call(u"ArtPosLesen"_s, {u"1"_s, u"21"_s, u""_s}),
            call(u"ArtPosLesen"_s, {u"1"_s, u"20"_s, u""_s})); // the same keys
        QCOMPARE(stand(u"20"_s), u"3|DEM|Jürgen Weiß"_s); // the filter copied is not changed

        // Deleting moves the count to 4 and records the removal of each entry before the
        // "gelöscht" row, as the history below shows.
        QCOMPARE(call(u"entfernen"_s, {u"1"_s, u"20"_s, u"A"_s}).toString().section(u'|', 0, 0), u"4"_s);
        QCOMPARE(numbersIn(u"20"_s), QStringList{});
        QVERIFY(!articleFilters().contains(QVariantList({u"1"_s, u"20"_s, u"GR]N"_s})));
        QCOMPARE(numbersIn(u"21"_s), (QStringList{u"100002"_s, u"100001"_s}));

        QCOMPARE(history(u"20"_s),
            (QStringList{u"gelöscht"_s, u"entfernt 100001"_s, u"entfernt 100002"_s, u"hinzugefügt 100001"_s,
                u"hinzugefügt 100002"_s, u"umbenannt  GRÜN"_s, u"angelegt  NEUER FILTER"_s}));
        // A copy records "kopiert" with its description and its source number, followed by one
        // addition for each entry it took over.
        QCOMPARE(history(u"21"_s),
            (QStringList{u"hinzugefügt 100001"_s, u"hinzugefügt 100002"_s, u"kopiert  KOPIE 20"_s}));
        const auto rows = m_fx->query(u"Filter.Auswahl"_s, u"Verlauf"_s, {u"1"_s, u"20"_s, u"A"_s, u""_s}, 7);
        QCOMPARE(rows.first().mid(1, 2), (QVariantList{u"DEM"_s, u"Jürgen Weiß"_s}));
    }

    // The count belongs to the number: a filter made again under it counts on, so a
    // client that saw the old filter cannot take the new one for it.
    void aDeletedFiltersCountGoesOn()
    {
        call(u"anlegen"_s, {u"1"_s, u"40"_s, u"A"_s, u"ERST"_s});
        call(u"entfernen"_s, {u"1"_s, u"40"_s, u"A"_s});
        // Counts per number survive deletion: making gives 1, deleting gives 2, and making again
        // gives 3 instead of starting over at 1.
        QCOMPARE(stand(u"40"_s), u"2|DEM|Jürgen Weiß"_s);
        call(u"anlegen"_s, {u"1"_s, u"40"_s, u"A"_s, u"DANN"_s});
        QCOMPARE(stand(u"40"_s), u"3|DEM|Jürgen Weiß"_s);
        QCOMPARE(history(u"40"_s), (QStringList{u"angelegt  DANN"_s, u"gelöscht"_s, u"angelegt  ERST"_s}));
    }

    void refusalsChangeAndRecordNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<int>("number");
        // The same 0xFF separator that list() uses, for building a list by hand.
        const QString y = QString(QChar(0xff));
        QTest::newRow("make, number taken")
            << u"anlegen"_s << QVariantList{u"1"_s, u"10"_s, u"A"_s, u"X"_s} << int(FilterExists);
        // "010" is refused as FilterExists because numbers are compared as numbers, and filter 10
        // exists in the seeded data.
        QTest::newRow("make, number taken spelt otherwise")
            << u"anlegen"_s << QVariantList{u"1"_s, u"010"_s, u"A"_s, u"X"_s} << int(FilterExists);
        QTest::newRow("make, no number")
            << u"anlegen"_s << QVariantList{u"1"_s, u"2a"_s, u"A"_s, u"X"_s} << int(BadArguments);
        QTest::newRow("make, no description")
            << u"anlegen"_s << QVariantList{u"1"_s, u"20"_s, u"A"_s, u"  "_s} << int(BadArguments);
        QTest::newRow("make, description too long")
            << u"anlegen"_s << QVariantList{u"1"_s, u"20"_s, u"A"_s, QString(101, u'x')} << int(BadArguments);
        QTest::newRow("make, control character")
            << u"anlegen"_s << QVariantList{u"1"_s, u"20"_s, u"A"_s, u"a\nb"_s} << int(BadArguments);
        QTest::newRow("make, unknown type")
            << u"anlegen"_s << QVariantList{u"1"_s, u"20"_s, u"X"_s, u"X"_s} << int(BadArguments);
        QTest::newRow("make, three arguments")
            << u"anlegen"_s << QVariantList{u"1"_s, u"20"_s, u"A"_s} << int(BadArguments);
        QTest::newRow("rename, unknown filter")
            << u"umbenennen"_s << QVariantList{u"1"_s, u"99"_s, u"A"_s, u"X"_s} << int(UnknownFilter);
        QTest::newRow("rename, filter of another type")
            << u"umbenennen"_s << QVariantList{u"1"_s, u"10"_s, u"K"_s, u"X"_s} << int(UnknownFilter);
        QTest::newRow("copy, unknown filter")
            << u"kopieren"_s << QVariantList{u"1"_s, u"99"_s, u"A"_s, u"20"_s, u"X"_s} << int(UnknownFilter);
        QTest::newRow("copy, to a number taken")
            << u"kopieren"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"2"_s, u"X"_s} << int(FilterExists);
        QTest::newRow("copy, onto itself")
            << u"kopieren"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"1"_s, u"X"_s} << int(FilterExists);
        QTest::newRow("delete, unknown filter")
            << u"entfernen"_s << QVariantList{u"1"_s, u"99"_s, u"A"_s} << int(UnknownFilter);
        // Filter 1 stands at count 0, so a save checked against 3 is refused as changed.
        QTest::newRow("save, count moved")
            << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"3"_s, u"100006"_s, u""_s} << int(FilterChanged);
        QTest::newRow("save, not a number")
            << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"0"_s, u""_s, u"100002"_s + y + u"12a"_s}
            << int(BadArguments);
        // The removal and the first addition are made and recorded before the unknown
        // number is found: the refusal takes them back with their history.
        QTest::newRow("save, unknown number after others")
            << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"0"_s, u"100006"_s, u"100002"_s + y + u"999"_s}
            << int(BadArguments);
        // 10001 is a customer number, not an article, so it cannot be added to an article filter.
        QTest::newRow("save, number of another type")
            << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u""_s, u""_s, u"10001"_s} << int(BadArguments);
        // Saving into an unknown number would make the filter, but "01" is taken as the existing
        // filter 1.
        QTest::newRow("save making a filter, number taken spelt otherwise")
            << u"aendern"_s << QVariantList{u"1"_s, u"01"_s, u"A"_s, u""_s, u""_s, u"100002"_s} << int(FilterExists);
        QTest::newRow("save making a filter, no number")
            << u"aendern"_s << QVariantList{u"1"_s, u"x"_s, u"A"_s, u""_s, u""_s, u"100002"_s} << int(BadArguments);
        QTest::newRow("save, count not a number")
            << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"eins"_s, u""_s, u"100002"_s}
            << int(BadArguments);
        QTest::newRow("held, not a number")
            << u"Vorhanden"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"-1"_s} << int(BadArguments);
        QTest::newRow("next number, unknown type")
            << u"NaechsteNummer"_s << QVariantList{u"1"_s, u"Q"_s} << int(BadArguments);
        // One argument too many: each method counts its own.
        QTest::newRow("rename, five arguments")
            << u"umbenennen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"X"_s, u""_s} << int(BadArguments);
        QTest::newRow("copy, six arguments")
            << u"kopieren"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"20"_s, u"X"_s, u""_s} << int(BadArguments);
        QTest::newRow("delete, four arguments")
            << u"entfernen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u""_s} << int(BadArguments);
        QTest::newRow("count, four arguments")
            << u"Stand"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u""_s} << int(BadArguments);
        QTest::newRow("save, seven arguments")
            << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u""_s, u""_s, u"100002"_s, u""_s}
            << int(BadArguments);
        QTest::newRow("held, five arguments")
            << u"Vorhanden"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"100001"_s, u""_s} << int(BadArguments);
        QTest::newRow("next number, three arguments")
            << u"NaechsteNummer"_s << QVariantList{u"1"_s, u"A"_s, u""_s} << int(BadArguments);
    }

    void refusalsChangeAndRecordNothing()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(int, number);
        const auto filtersBefore = articleFilters();
        // Each row must fail with its own error number, then leave every trace unchanged: the
        // filter list, filter 1's entries, an empty filter_verlauf and an empty filter_stand. An
        // empty filter_stand means no count was ever stored.
        QCOMPARE(errorNumber([&] { call(method, args); }), number);
        QCOMPARE(articleFilters(), filtersBefore);
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s}));
        QCOMPARE(historyRows(), 0);
        QCOMPARE(test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM filter_stand"_s), 0);
    }

    // A history that cannot be written takes the change with it.
    void aChangeWhoseHistoryFailsIsNotMade()
    {
        // Without the history table every history write fails, so each of the three writes below
        // must be undone together with its change.
        test::runSql(m_fx->database(), {u"DROP TABLE filter_verlauf"_s});
        QCOMPARE(errorNumber([&] { call(u"aendern"_s, {u"1"_s, u"1"_s, u"A"_s, u"0"_s, u"100006"_s, u"100002"_s}); }),
            int(StoreFailure));
        QCOMPARE(errorNumber([&] { call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s}); }), int(StoreFailure));
        QCOMPARE(errorNumber([&] { call(u"anlegen"_s, {u"1"_s, u"20"_s, u"A"_s, u"X"_s}); }), int(StoreFailure));
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s}));
        // The count of filter 1 is still 0, so no failed write moved it.
        QCOMPARE(stand(u"1"_s), u"0||"_s);
        QCOMPARE(articleFilters().size(), 3);
    }

    void saveAppliesRemovalsThenAdditions()
    {
        // Removals run first. 100006 is removed, 100003 is not held, " 100010 " is trimmed and
        // removed, and the empty entry is skipped. Then come the additions: 0100002 is read as
        // 100002, 100001 is held already, 100004 is new, 100010 is added back, and the second
        // 100002 changes nothing.
        const QString answer = call(u"aendern"_s,
            {u"1"_s, u"1"_s, u"A"_s, u"0"_s, list({u"100006"_s, u"100003"_s, u" 100010 "_s, u""_s}),
                list({u"0100002"_s, u"100001"_s, u"100004"_s, u"100010"_s, u"100002"_s})})
                                   .toString();
        const QStringList fields = answer.split(u'|');
        // Fields 0 to 2 hold the count, sign and name, field 3 the time, field 4 the additions
        // already held and field 5 the removals not held.
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields.mid(0, 3), (QStringList{u"1"_s, u"DEM"_s, u"Jürgen Weiß"_s}));
        QCOMPARE(fields.at(4), u"100001"_s); // held already
        QCOMPARE(fields.at(5), u"100003"_s); // not held
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100002"_s, u"100004"_s, u"100010"_s}));
        QCOMPARE(history(u"1"_s), (QStringList{u"hinzugefügt 100010"_s, u"hinzugefügt 100004"_s,
                                      u"hinzugefügt 100002"_s, u"entfernt 100010"_s, u"entfernt 100006"_s}));
        // The number filter of Verlauf also reads 0100010 as 100010.
        QCOMPARE(history(u"1"_s, u"0100010"_s), (QStringList{u"hinzugefügt 100010"_s, u"entfernt 100010"_s}));

        // Nothing to change, and no check asked for: the count stays.
        const QVariantList unchanged{u"1"_s, u"1"_s, u"A"_s, QVariant(), u"100003"_s, u"100001"_s};
        // A null count skips the check, and removing an unheld number while adding a held one
        // changes nothing: the count stays at 1 and no history row is added.
        QCOMPARE(call(u"aendern"_s, unchanged).toString().section(u'|', 0, 0), u"1"_s);
        QCOMPARE(history(u"1"_s).size(), 5);
    }

    void saveMakesAnUnknownFilterWhenItAdds()
    {
        // A save that only removes does not make the unknown filter 50. It answers count 0 with
        // empty sign, name and time, and lists 100002 as not held.
        QCOMPARE(call(u"aendern"_s, {u"1"_s, u"50"_s, u"A"_s, u"0"_s, u"100002"_s, u""_s}).toString(),
            u"0|||||100002"_s);
        QCOMPARE(articleFilters().size(), 3);
        call(u"aendern"_s, {u"1"_s, u"50"_s, u"A"_s, u"0"_s, u""_s, u"100002"_s});
        QCOMPARE(numbersIn(u"50"_s), QStringList{u"100002"_s});
        // The first addition makes the filter, recording "angelegt" with no description, and the
        // whole save moves the count only to 1.
        QCOMPARE(history(u"50"_s), (QStringList{u"hinzugefügt 100002"_s, u"angelegt"_s}));
        QCOMPARE(stand(u"50"_s), u"1|DEM|Jürgen Weiß"_s);
    }

    // Old clients' writes count too, so a new client learns of them.
    void entryWritesOfOldClientsCountAndRecord()
    {
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s});
        // Adding the same number again spelt with a leading zero changes nothing, so the count
        // stays at 1; the second loeschen below likewise leaves it at 2.
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"0100002"_s}); // the same number
        QCOMPARE(stand(u"1"_s), u"1|DEM|Jürgen Weiß"_s);
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"2"_s, u"100006"_s});
        call(u"loeschen"_s, {u"1"_s, u"1"_s, u"A"_s, u"2"_s, u"100006"_s});
        QCOMPARE(stand(u"1"_s), u"2|DEM|Jürgen Weiß"_s);
        call(u"speichern"_s, {u"1"_s, u"77"_s, u"A"_s, u"100003"_s});
        QCOMPARE(history(u"1"_s), (QStringList{u"entfernt 100006"_s, u"hinzugefügt 100002"_s}));
        QCOMPARE(history(u"77"_s), (QStringList{u"hinzugefügt 100003"_s, u"angelegt"_s}));
        // The old-client writes moved filter 1 to count 2, so a save checked against 0 is refused.
        QCOMPARE(errorNumber([&] { call(u"aendern"_s, {u"1"_s, u"1"_s, u"A"_s, u"0"_s, u""_s, u"100004"_s}); }),
            int(FilterChanged));
    }

    void aSaveBasedOnAnOldCountLearnsWhoSaved()
    {
        auto colleague = m_fx->anonymousSession();
        // A second session signed on as M]L, so that its save carries another sign into the count.
        colleague->signOn(u"1"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s);
        callOn(*colleague, u"aendern"_s, {u"1"_s, u"1"_s, u"A"_s, u"0"_s, u""_s, u"100003"_s});
        QCOMPARE(stand(u"1"_s), u"1|MÜL|Björn Müller"_s);
        try {
            call(u"aendern"_s, {u"1"_s, u"1"_s, u"A"_s, u"0"_s, u"100001"_s, u"100004"_s});
            QFAIL("saved over a colleague's save");
        } catch (const ServiceError& error) {
            QCOMPARE(error.number(), int(FilterChanged));
            // The refusal names who made the save the client has not seen yet, taken from the
            // stored count.
            QVERIFY2(error.description().contains(u"Björn Müller"_s), qPrintable(error.description()));
        }
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100001"_s, u"100006"_s, u"100010"_s, u"100003"_s}));
        // Saving anyway applies the removal and the addition to what is held now.
        call(u"aendern"_s, {u"1"_s, u"1"_s, u"A"_s, u""_s, u"100001"_s, u"100004"_s});
        QCOMPARE(numbersIn(u"1"_s), (QStringList{u"100006"_s, u"100010"_s, u"100003"_s, u"100004"_s}));
        QCOMPARE(stand(u"1"_s), u"2|DEM|Jürgen Weiß"_s);
    }

    // Sessions saving one filter at the same time, each against the count it read:
    // every save that changed something moved the count from the one it read to the
    // next, no two saves reached the same count, and the history holds exactly their
    // changes. A check made before the save's transaction fails this.
    void sessionsSavingOneFilterAtOnce()
    {
        // Four sessions make 15 saves each, 60 attempts in all, every one either saved or refused
        // as changed.
        constexpr int kSessions = 4;
        constexpr int kSavesEach = 15;
        std::vector<std::unique_ptr<ServiceSession>> sessions;
        for (int i = 0; i < kSessions; ++i)
            sessions.push_back(m_fx->newSession());
        std::mutex mutex;
        QStringList saved; // "count read>count answered"
        QStringList unexpected;
        std::atomic<int> refused{0};
        std::vector<std::thread> threads;
        for (int s = 0; s < kSessions; ++s) {
            threads.emplace_back([&, s] {
                // Each thread takes its own database connection and holds it until the lambda
                // returns.
                const auto connection = m_fx->service().connectThread(); // as each korvexd thread holds one
                ServiceSession& session = *sessions[size_t(s)];
                for (int i = 0; i < kSavesEach; ++i) {
                    try {
                        const QString read = callOn(session, u"Stand"_s, {u"1"_s, u"60"_s, u"K"_s}).toString();
                        const qint64 count = read.section(u'|', 0, 0).toLongLong();
                        // Customers 10001 to 10003 are added and removed by turns.
                        const QString nr = QString::number(10001 + (s + i) % 3);
                        const bool add = (s + i) % 2 == 0;
                        const QString answer = callOn(session, u"aendern"_s,
                            {u"1"_s, u"60"_s, u"K"_s, count, add ? u""_s : nr, add ? nr : u""_s})
                                                   .toString();
                        // Only the lists are guarded by the mutex; the refusal counter is atomic.
                        const std::lock_guard lock(mutex);
                        saved.append(u"%1>%2"_s.arg(count).arg(answer.section(u'|', 0, 0)));
                    } catch (const ServiceError& error) {
                        if (error.number() == FilterChanged) {
                            ++refused;
                        } else {
                            const std::lock_guard lock(mutex);
                            unexpected.append(error.description());
                        }
                    }
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
        QCOMPARE(int(saved.size()) + refused.load(), kSessions * kSavesEach);
        QSet<qint64> reached; // by the saves that changed something
        for (const QString& step : std::as_const(saved)) {
            const qint64 from = step.section(u'>', 0, 0).toLongLong();
            const qint64 to = step.section(u'>', 1, 1).toLongLong();
            // A save either changed nothing (to equals from) or moved the count by exactly one
            // step from the count it read.
            QVERIFY2(to == from || to == from + 1, qPrintable(step));
            if (to == from)
                continue;
            QVERIFY2(!reached.contains(to), qPrintable(u"count %1 reached twice"_s.arg(to)));
            reached.insert(to);
        }
        const qint64 finalCount = stand(u"60"_s, u"K"_s).section(u'|', 0, 0).toLongLong();
        // The count starts at 0, each changing save reaches a different count one above its own,
        // so the counts reached must be exactly 1 to the final count.
        QCOMPARE(qint64(reached.size()), finalCount);
        // One entry added or removed per step of the count ("angelegt" joins the first).
        QCOMPARE(test::scalar(m_fx->database(),
                     u"SELECT COUNT(*) FROM filter_verlauf WHERE typ = 'K' AND filter_nr = '60'"
                     " AND aktion <> 'angelegt'"_s),
            finalCount);
    }

    void numbersHeldAnywhereInTheFilter()
    {
        QStringList many;
        // Asking for 74 numbers forces the held-check to be split over more than one statement.
        for (int i = 0; i < 70; ++i) // more than one statement asks for
            many.append(QString::number(900000 + i));
        many << u"0100010"_s << u"999"_s << u"100001"_s << u"100010"_s;
        // Only the held numbers come back, each once and in their plain spelling, although 100010
        // was asked for both as 0100010 and as 100010.
        QCOMPARE(call(u"Vorhanden"_s, {u"1"_s, u"1"_s, u"A"_s, list(many)}).toString(),
            list({u"100010"_s, u"100001"_s}));
        QCOMPARE(call(u"Vorhanden"_s, {u"1"_s, u"1"_s, u"A"_s, u""_s}).toString(), u""_s);
        // An unknown filter, or a filter of another type, answers an empty list rather than an
        // error.
        QCOMPARE(call(u"Vorhanden"_s, {u"1"_s, u"99"_s, u"A"_s, u"100001"_s}).toString(), u""_s);
        QCOMPARE(call(u"Vorhanden"_s, {u"1"_s, u"1"_s, u"K"_s, u"100001"_s}).toString(), u""_s);
    }

    void proposesTheNextFreeNumber()
    {
        // Article filters of company 1 go up to 10, so 11 is proposed; company 2 has none, so it
        // gets 1.
        QCOMPARE(call(u"NaechsteNummer"_s, {u"1"_s, u"A"_s}).toString(), u"11"_s);
        QCOMPARE(call(u"NaechsteNummer"_s, {u"1"_s, u"K"_s}).toString(), u"2"_s);
        QCOMPARE(call(u"NaechsteNummer"_s, {u"2"_s, u"A"_s}).toString(), u"1"_s);
        call(u"anlegen"_s, {u"1"_s, u"11"_s, u"A"_s, u"ELF"_s});
        call(u"entfernen"_s, {u"1"_s, u"11"_s, u"A"_s});
        // A deleted number still has a history, so it is not offered again.
        QCOMPARE(call(u"NaechsteNummer"_s, {u"1"_s, u"A"_s}).toString(), u"12"_s); // 11 has a history
        call(u"anlegen"_s, {u"1"_s, u"999999999999999999"_s, u"A"_s, u"LETZTE"_s});
        // Once the highest number is this large, no next number is proposed and the answer is
        // empty.
        QCOMPARE(call(u"NaechsteNummer"_s, {u"1"_s, u"A"_s}).toString(), u""_s);
    }

    // The history is read in pages, newest first, also past the first page.
    void historyPagesNewestFirst()
    {
        // 150 rounds of adding and then removing 100001 give 300 history rows and a count of 300.
        for (int round = 0; round < 150; ++round) {
            call(u"aendern"_s, {u"1"_s, u"2"_s, u"A"_s, u""_s, u""_s, u"100001"_s});
            call(u"aendern"_s, {u"1"_s, u"2"_s, u"A"_s, u""_s, u"100001"_s, u""_s});
        }
        const QStringList rows = history(u"2"_s);
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.first(), u"entfernt 100001"_s);
        // Newest first, even indices are removals and odd ones additions; 257 is odd and lies past
        // the first page, which checks that paging keeps the order.
        QCOMPARE(rows.at(257), u"hinzugefügt 100001"_s);
        QCOMPARE(rows.last(), u"hinzugefügt 100001"_s);
        QCOMPARE(stand(u"2"_s).section(u'|', 0, 0), u"300"_s);
        QCOMPARE(errorNumber([&] { history(u"2"_s, u"abc"_s); }), int(BadArguments));
    }

    void everyMethodNeedsASignedOnSession_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("anlegen") << u"anlegen"_s << QVariantList{u"1"_s, u"20"_s, u"A"_s, u"X"_s};
        QTest::newRow("umbenennen") << u"umbenennen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"X"_s};
        QTest::newRow("kopieren") << u"kopieren"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"20"_s, u"X"_s};
        QTest::newRow("entfernen") << u"entfernen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s};
        QTest::newRow("Vorhanden") << u"Vorhanden"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"100001"_s};
        QTest::newRow("NaechsteNummer") << u"NaechsteNummer"_s << QVariantList{u"1"_s, u"A"_s};
        QTest::newRow("Stand") << u"Stand"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s};
        QTest::newRow("aendern") << u"aendern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u""_s, u""_s, u"100002"_s};
        QTest::newRow("speichern") << u"speichern"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"100002"_s};
        QTest::newRow("loeschen") << u"loeschen"_s << QVariantList{u"1"_s, u"1"_s, u"A"_s, u"1"_s, u"100001"_s};
    }

    // An object made while signed on, used after a failed sign-on signed the session off:
    // it closed with the sign-on, and a new one needs a sign-on.
    void everyMethodNeedsASignedOnSession()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        // This session can make an object before the failed sign-on below, which is what makes the
        // later refusals meaningful.
        auto session = m_fx->newSession();
        auto filter = session->newObject(u"Filter.Auswahl"_s);
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"falsch"_s, u"127.0.0.9"_s); }),
            int(SignOnRefused));
        // The failed sign-on signed the session off and closed the object made before it, so its
        // handle is no longer known.
        QCOMPARE(errorNumber([&] { filter->call(method, args); }), int(UnknownHandle));
        QCOMPARE(errorNumber([&] { session->newObject(u"Filter.Auswahl"_s); }), int(NotSignedOn));
        QCOMPARE(errorNumber([&] { session->createResultSet(u"Filter.Auswahl"_s, u"Verlauf"_s); }), int(NotSignedOn));
        // None of the refused calls wrote a history row.
        QCOMPARE(historyRows(), 0);
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFilterChanges)
#include "tst_filterchanges.moc"
