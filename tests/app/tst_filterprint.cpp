/*
 * Tests FilterPrint, which prints a filter list. The pure pageHeader formatting is checked for
 * several captions, descriptions and locales. BUDruck_Click is run against a fake row source, a
 * fake preview, and the progress and button that come from OutputFixture. Fixture connects one
 * FilterPrint to those fakes, and run() always prints with the same caption and description. Each
 * print test then checks how many previews were shown, the header, columns and rows of the
 * preview, the messages shown, and what notRestored() reports.
 */
#include "OutputFixture.h"
#include "app/FilterPrint.h"
#include "fakes/FakePrintPreview.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

// Passes "Drucken" to OutputFixture and adds the fake preview and the FilterPrint under test.
struct Fixture : OutputFixture {
    Fixture()
        : OutputFixture(QStringLiteral("Drucken"))
    {
    }
    // Records every preview shown, with its header, columns and rows.
    FakePrintPreview preview;
    // Members are initialized in declaration order, so preview is already built when printer is
    // given it. Moving this line above preview would break that.
    FilterPrint printer{h.api, {preview, progress, button}};

    // Every print uses this caption and description, which is why the print test can expect a
    // fixed header prefix.
    void run() { printer.BUDruck_Click(rows, QStringLiteral("Kundenfilter"), QStringLiteral("STAMMKUNDEN MÜNCHEN")); }
};

// Makes count rows through FakeRowSource::numbered, starting at first, with descriptions that hold
// umlauts and a comma.
Rows numbered(int first, int count)
{
    return FakeRowSource::numbered(first, count, QStringLiteral("Müller, Jürgen %1"));
}

// Turns rows into the cells the preview should hold: one two-item list of code and description per
// row, in row order.
QList<QStringList> cells(const Rows& rows)
{
    QList<QStringList> result;
    for (const auto& [code, description] : rows)
        result.append({code, description});
    return result;
}

} // namespace

class TestFilterPrint : public QObject {
    Q_OBJECT

private slots:
    void pageHeader_data();
    void pageHeader();
    void print_readsEveryRowAndShowsThePreview_data();
    void print_readsEveryRowAndShowsThePreview();
    void cancelledReading_showsNoPreview();
    void lostConnection_showsTheErrorBoxAndNoPreview();
};

void TestFilterPrint::pageHeader_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("header");

    const QLocale german(QLocale::German, QLocale::Germany);
    // The gaps after the caption and after the description are fixed. The longer description
    // therefore pushes "Datum:" further right.
    QTest::newRow("articles")
        << "Artikelfilter"
        << "KASSENSORTIMENT HAUPTFILIALE" << german
        << "KORVEX   Artikelfilter      KASSENSORTIMENT HAUPTFILIALE                 Datum: 05.03.26 "
           "14:07:09";
    QTest::newRow("customers")
        << "Kundenfilter"
        << "STAMMKUNDEN MÜNCHEN" << german
        << "KORVEX   Kundenfilter      STAMMKUNDEN MÜNCHEN                 Datum: 05.03.26 14:07:09";
    // With an empty description, the two fixed gaps run together into one longer run of spaces.
    QTest::newRow("suppliers") << "Lieferantenfilter"
                               << "" << german
                               << "KORVEX   Lieferantenfilter                       Datum: 05.03.26 14:07:09";
    // The date and time follow the locale that is passed in: day first with a 24-hour clock in
    // German, month first with AM/PM in US English.
    QTest::newRow("the system's formats, here US English")
        << "Artikelfilter"
        << "GRILLSAISON" << QLocale(QLocale::English, QLocale::UnitedStates)
        << "KORVEX   Artikelfilter      GRILLSAISON                 Datum: 3/5/26 2:07:09 PM";
}

void TestFilterPrint::pageHeader()
{
    QFETCH(QString, caption);
    QFETCH(QString, description);
    QFETCH(QLocale, locale);
    QFETCH(QString, header);
    // A fixed moment makes the whole header exact. The print tests pass no moment, so they check
    // only the text up to "Datum: ".
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    QCOMPARE(FilterPrint::pageHeader(caption, description, when, locale), header);
}

void TestFilterPrint::print_readsEveryRowAndShowsThePreview_data()
{
    // known holds rows the fake source already has, and onServer holds rows still to be read.
    QTest::addColumn<Rows>("known");
    QTest::addColumn<Rows>("onServer");
    QTest::newRow("empty filter") << Rows{} << Rows{};
    // Two rows already held, then 40 more with codes from 10003 on, so the preview must show 42
    // rows in order.
    QTest::newRow("partly read") << numbered(10001, 2) << numbered(10003, 40);
    QTest::newRow("all read") << numbered(10001, 5) << Rows{};
}

void TestFilterPrint::print_readsEveryRowAndShowsThePreview()
{
    QFETCH(Rows, known);
    QFETCH(Rows, onServer);
    Fixture f;
    f.rows.known = known;
    f.rows.onServer = onServer;

    f.run();

    // Exactly one preview, even for the empty filter.
    QCOMPARE(f.preview.previews.size(), 1);
    const FakePrintPreview::Shown& shown = f.preview.previews.constFirst();
    const QString start = QStringLiteral("KORVEX   Kundenfilter      STAMMKUNDEN MÜNCHEN                 Datum: ");
    QVERIFY2(shown.header.startsWith(start), qPrintable(shown.header));
    // Something, the formatted moment, must follow "Datum: ".
    QVERIFY(shown.header.size() > start.size());
    QCOMPARE(shown.columns, (QStringList{QStringLiteral("Code"), QStringLiteral("Bezeichnung")}));
    // Held rows come first, then the rows read from the server, with no row lost or repeated.
    QCOMPARE(shown.rows, cells(known + onServer));
    QCOMPARE(f.notRestored(), QStringList());
    QVERIFY(f.h.messages.shown.isEmpty());
}

void TestFilterPrint::cancelledReading_showsNoPreview()
{
    Fixture f;
    f.rows.onServer = numbered(1, 100);
    // The fake progress cancels partway through the 100 rows. Cancelling is silent: no preview and
    // no message box.
    f.progress.cancelAtStep = 10;
    f.run();
    QVERIFY(f.preview.previews.isEmpty());
    QVERIFY(f.h.messages.shown.isEmpty());
    QCOMPARE(f.notRestored(), QStringList());
}

void TestFilterPrint::lostConnection_showsTheErrorBoxAndNoPreview()
{
    Fixture f;
    f.rows.onServer = numbered(1, 100);
    // The row source fails partway through. The failure yields one box titled "Caché
    // Zugriffsfehler" and no preview.
    f.rows.failAfter = 3;
    f.run();
    QVERIFY(f.preview.previews.isEmpty());
    QCOMPARE(f.h.messages.shown.size(), 1);
    QCOMPARE(f.h.messages.shown.constFirst().title, QStringLiteral("Caché Zugriffsfehler"));
    QCOMPARE(f.notRestored(), QStringList());
}

QTEST_GUILESS_MAIN(TestFilterPrint)
#include "tst_filterprint.moc"
