// The search module and the article dialog's logic on fakes: paging, the table's end,
// the first-page command, the launchers and the supplier field.
#include "SearchFixture.h"

#include "db/core/KorvexError.h"
#include "ui/MousePointer.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::ArticleSearchFields;
using korvex::KorvexError;
using korvex::KorvexSu;
using korvex::MaskedTextBox;
using korvex::Pointer;
using korvex::VirtualListRow;
using korvex::test::SearchFixture;

// Tests the article search module and the article dialog on the fakes of SearchFixture. Each case
// reads back the server commands sent, the list's row counts and selection, the mouse pointer, the
// trace entries and the shown messages. A search starts from the search button, Enter or getarsu
// with one first-page command and loads hits in pages of four. Each later page is a next-page
// command, sent when the list asks for a row past the loaded hits. While the search is open the
// list is told half again as many rows as are loaded. Once it ends, the list gets the exact hit
// count, held at ArticleTableEnd.
Q_DECLARE_METATYPE(korvex::ArticleSearchFields)

class TestKorvexSu final : public QObject {
    Q_OBJECT

private slots:
    void pagingFollowsTheEndOfTheSearch_data();
    void pagingFollowsTheEndOfTheSearch();
    void rowCountIsHalfAgainTheLoadedHits();
    void farJumpFetchesOnePageAndShowsNoStaleHit();
    void tableEndsAtTenThousandHits();
    void firstPageCommand_data();
    void firstPageCommand();
    void searchButtonStartsAnewAndSelectsTheFirstHit();
    void firstHitStaysSelectedWhenTheSearchEndsWhileTheListPaints_data();
    void firstHitStaysSelectedWhenTheSearchEndsWhileTheListPaints();
    void pagesAreFetchedOnceTheListHasPainted();
    void articleDialogHoldsTheServerAccessWhileOpen();
    void searchGoesOnAfterTheConnectionWasMadeAnew();
    void quietLineSaysWhenTheSearchStopsAtTheTableEnd_data();
    void quietLineSaysWhenTheSearchStopsAtTheTableEnd();
    void enterInTheSearchFieldSearchesTheSearchKey();
    void rowsAreColouredAndFilled();
    void doubleClickReturnsTheSelectedHit_data();
    void doubleClickReturnsTheSelectedHit();
    void launchersClearTheResultAndShowTheirDialog();
    void loadFillsTheFilters();
    void mainGroupClickFillsOrEmptiesTheSubgroups();
    void searchTextBecomesASearchKey();
    void homeKeyOpensTheSupplierSearch();
    void supplierNameIsLookedUpOnEnterAndLeaving();
    void serverErrorOfAPageEndsTheSearch();
    void masks_data();
    void masks();
};

// Each row gives the hits the fake server holds, the row counts the list is given in turn, the
// selection expected at the end and the number of commands sent; the expected selection equals the
// hit count in every row.
void TestKorvexSu::pagingFollowsTheEndOfTheSearch_data()
{
    QTest::addColumn<int>("hits");
    QTest::addColumn<QList<int>>("rowCounts");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("commandCount");
    // After the search, the list asks for row 5 when it has that many rows.
    QTest::newRow("no hits") << 0 << QList<int>{0} << 0 << 1;
    // Four hits fill the first page exactly, so the search is not over yet: the list gets 6 rows
    // (4 × 1.5), asks for row 5, and the next-page command brings nothing, which trims the rows to
    // 4.
    QTest::newRow("exactly four") << 4 << QList<int>{6, 4} << 4 << 2;
    // Five: the first page shows 6 rows, row 5 fetches the next page, which brings only the fifth
    // hit and ends the search at 5 rows.
    QTest::newRow("five") << 5 << QList<int>{6, 5} << 5 << 2;
    // Three hits are fewer than a page of four, so the first page already ends the search and row
    // 5 is never asked for.
    QTest::newRow("three") << 3 << QList<int>{3} << 3 << 1;
}

void TestKorvexSu::pagingFollowsTheEndOfTheSearch()
{
    QFETCH(int, hits);
    QFETCH(QList<int>, rowCounts);
    QFETCH(int, selected);
    QFETCH(int, commandCount);
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(hits);
    // Set to zero so that getarsu, called here without the search button, starts from an empty
    // table.
    f.su.ar_su_anz = 0;
    f.su.getarsu({}, f.ARTSULI);
    if (f.ARTSULI.rows >= 5)
        f.articleRow(5);
    QCOMPARE(f.ARTSULI.rowCounts, rowCounts);
    QCOMPARE(f.ARTSULI.selected, selected);
    QCOMPARE(f.su.ar_su_anz, hits);
    QCOMPARE(f.commands.size(), commandCount);
    // The second command asks the server for the next page and carries no arguments.
    if (commandCount == 2)
        QCOMPARE(f.commands.at(1), u"D GETARN^KXCLSU"_s);
    // Every case ends the search, either through a short first page or through an empty or short
    // next page.
    QVERIFY(f.su.articleSearchEnded());
    // The hourglass shows around the server's work only.
    QCOMPARE(f.h.pointer.current, Pointer::Default);
    QVERIFY(f.h.pointer.history.contains(Pointer::Hourglass));
    // getarsu writes one Start and one Ende entry around its work.
    QCOMPARE(f.h.trace.entries(u"KorvexSU.getarsu"_s).first(), u"Start;;0"_s);
    QCOMPARE(f.h.trace.entries(u"KorvexSU.getarsu"_s).last(), u"Ende;;0"_s);
}

void TestKorvexSu::rowCountIsHalfAgainTheLoadedHits()
{
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(30);
    f.art.BUSuch_Click();
    f.articleRow(7);  // loaded 4, row 7 beyond: next page
    f.articleRow(9);  // loaded 8
    f.articleRow(10); // loaded 12: nothing to fetch
    // Each count is half again the hits loaded at that moment: 4 gives 6, 8 gives 12, 12 gives 18.
    QCOMPARE(f.ARTSULI.rowCounts, (QList<int>{6, 12, 18}));
    QCOMPARE(f.su.ar_su_anz, qint16(12));
    // One first-page command and two next-page commands; row 10 already lay within the 12 loaded
    // hits.
    QCOMPARE(f.commands.size(), 3);
    // The last page was full, so the search stays open.
    QVERIFY(!f.su.articleSearchEnded());
    // numberedArticles numbers from 100001 by default, so row 10 carries 100010.
    QCOMPARE(f.articleRow(10).texts.value(1), u"100010"_s);
}

void TestKorvexSu::farJumpFetchesOnePageAndShowsNoStaleHit()
{
    SearchFixture f;
    // An earlier search filled the table beyond row 60.
    f.articles = SearchFixture::numberedArticles(100, 500000);
    f.art.BUSuch_Click();
    // Rows 5, 9, … 61 each lie just past the loaded hits, so each fetches a page: 4 plus 15 pages
    // of 4 gives 64.
    for (int row = 5; row <= 64; row += 4)
        f.articleRow(row);
    QCOMPARE(f.su.ar_su_anz, qint16(64));
    QCOMPARE(f.su.articleHit(60).Nr, u"500060"_s);

    // The second search holds other numbers, so a row still showing a 5000xx number would be a hit
    // left from the first search.
    f.articles = SearchFixture::numberedArticles(100, 700000);
    f.art.BUSuch_Click();
    // Nine rows from 5 to 37 load 4 + 9 × 4 = 40 hits.
    for (int row = 5; row <= 40; row += 4)
        f.articleRow(row);
    QCOMPARE(f.su.ar_su_anz, qint16(40));
    f.commands.clear();

    // Row 60 lies 20 beyond the 40 loaded hits, yet only one page is fetched, and the row itself
    // stays blank instead of showing the first search's 500060.
    const VirtualListRow far = f.articleRow(60);
    QCOMPARE(f.commands, QStringList{u"D GETARN^KXCLSU"_s});
    QCOMPARE(f.su.ar_su_anz, qint16(44));
    QCOMPARE(f.su.articleHit(44).Nr, u"700044"_s);
    QCOMPARE(far.texts.value(1), QString());
    QCOMPARE(far.texts.value(2), QString());
    // Rows 45 and later fill as they are asked for in turn.
    QCOMPARE(f.articleRow(45).texts.value(1), u"700045"_s);
}

void TestKorvexSu::tableEndsAtTenThousandHits()
{
    SearchFixture f;
    // Seven more hits than the table holds, so only the table end can stop the search.
    f.articles = SearchFixture::numberedArticles(KorvexSu::ArticleTableEnd + 7);
    f.art.BUSuch_Click();
    int requests = 0;
    // The 5000 bound ends the loop should the search never end; the table needs 2500 pages of
    // four.
    while (!f.su.articleSearchEnded() && requests < 5000) {
        // Each call while the search is open fetches one more page of four, as the command count
        // below shows.
        f.su.getarsu(f.art.fields(), f.ARTSULI);
        ++requests;
    }
    QVERIFY(f.su.articleSearchEnded());
    QCOMPARE(f.su.ar_su_anz, qint16(KorvexSu::ArticleTableEnd));
    QCOMPARE(f.ARTSULI.rows, KorvexSu::ArticleTableEnd);
    QCOMPARE(f.ARTSULI.selected, 1); // the search selected its first hit; the end keeps it
    // The last slot holds hit 100000 + 10000; the server's seven further hits never enter the
    // table.
    QCOMPARE(f.su.articleHit(KorvexSu::ArticleTableEnd).Nr, u"110000"_s);
    QCOMPARE(f.su.articleHit(KorvexSu::ArticleTableEnd + 1).Nr, QString());
    // No row beyond the end fetches anything more.
    const qsizetype commands = f.commands.size();
    QCOMPARE(f.articleRow(KorvexSu::ArticleTableEnd + 1).texts.value(1), QString());
    QCOMPARE(f.commands.size(), commands);
    // One command per four hits: the first-page command plus the next-page ones come to 10,000 / 4
    // = 2500.
    QCOMPARE(commands, qsizetype(KorvexSu::ArticleTableEnd / 4));
}

void TestKorvexSu::firstPageCommand_data()
{
    // ArticleSearchFields can travel through QFETCH because of the metatype declaration above.
    QTest::addColumn<ArticleSearchFields>("fields");
    QTest::addColumn<QString>("command");
    // The command always carries seven quoted arguments, empty ones included.
    QTest::newRow("nothing set") << ArticleSearchFields{}
                                 << u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\",\"\")"_s;
    // Combo texts such as "10 Gartengeräte" send only the code before their first blank, while the
    // search text passes as it is.
    QTest::newRow("every filter")
        << ArticleSearchFields{u"GIESSKANNE"_s, u"10 Gartengeräte"_s, u"1001 Kannen"_s, u"70001"_s,
                               u"20 Garten"_s, u"J"_s, u"A"_s}
        << u"D GETARF^KXCLSU(\"GIESSKANNE\",\"10\",\"1001\",\"70001\",\"20\",\"J\",\"A\")"_s;
    // A leading blank leaves nothing before the first blank, so " 10" sends an empty code.
    QTest::newRow("code after a blank is no code")
        << ArticleSearchFields{{}, u" 10"_s, {}, {}, {}, u"N"_s, {}}
        << u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"N\",\"\")"_s;
    // Each double quote inside a value is doubled, so the server reads the value as one string.
    QTest::newRow("quotes doubled")
        << ArticleSearchFields{u"ZOLL 3/4\" \"X\""_s, {}, {}, {}, {}, u"J"_s, {}}
        << u"D GETARF^KXCLSU(\"ZOLL 3/4\"\" \"\"X\"\"\",\"\",\"\",\"\",\"\",\"J\",\"\")"_s;
    // Tab and newline are removed, not replaced, so A, B and C run together.
    QTest::newRow("control characters dropped")
        << ArticleSearchFields{u"A\tB\nC"_s, {}, {}, {}, {}, {}, {}}
        << u"D GETARF^KXCLSU(\"ABC\",\"\",\"\",\"\",\"\",\"\",\"\")"_s;
}

void TestKorvexSu::firstPageCommand()
{
    QFETCH(ArticleSearchFields, fields);
    QFETCH(QString, command);
    QCOMPARE(KorvexSu::firstPageCommand(fields), command);
}

void TestKorvexSu::searchButtonStartsAnewAndSelectsTheFirstHit()
{
    SearchFixture f;
    // Form_Load presets the active filter to J, which appears as the sixth argument of the new
    // command.
    f.art.Form_Load();
    f.articles = SearchFixture::numberedArticles(9);
    f.SKBEZ.setText(u"kanne"_s);
    f.SHGRP.setText(u"20"_s);
    f.art.BUSuch_Click();
    f.articleRow(5);
    QCOMPARE(f.su.ar_su_anz, qint16(8));
    // A second click restarts the search instead of paging on, so the loaded hits fall back from 8
    // to the first page's 4.
    f.art.BUSuch_Click();
    // The lower-case text is sent upper-cased, and main group 20 fills the second argument.
    QCOMPARE(f.commands.last(), u"D GETARF^KXCLSU(\"KANNE\",\"20\",\"\",\"\",\"\",\"J\",\"\")"_s);
    QCOMPARE(f.su.ar_su_anz, qint16(4));
    QCOMPARE(f.ARTSULI.rows, 6);
    QCOMPARE(f.ARTSULI.selected, 1);
    // Each click moves the focus to the list once, so two clicks count 2.
    QCOMPARE(f.ARTSULI.focusCount, 2);
    QCOMPARE(f.h.trace.entries(u"FMArtsu.BUSuch_Click"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s, u"Start;;0"_s, u"Ende;;0"_s}));
}

void TestKorvexSu::firstHitStaysSelectedWhenTheSearchEndsWhileTheListPaints_data()
{
    QTest::addColumn<int>("hits");
    QTest::newRow("three: ends on the first page") << 3;
    QTest::newRow("four") << 4;
    QTest::newRow("six") << 6;
    QTest::newRow("twelve") << 12;
    QTest::newRow("thirty") << 30;
}

void TestKorvexSu::firstHitStaysSelectedWhenTheSearchEndsWhileTheListPaints()
{
    QFETCH(int, hits);
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(hits);
    f.art.BUSuch_Click();
    // The list shows its first screen of 20 rows, asking for each in turn.
    for (int row = 1; row <= 20 && row <= f.ARTSULI.rows; ++row)
        f.articleRow(row);

    // The selection stays on row 1 whether the search ended on the first page, on a later page, or
    // is still open.
    QCOMPARE(f.ARTSULI.selected, 1);
    // Enter takes that hit.
    f.art.ARTSULI_DblClick();
    QCOMPARE(f.su.ar_su_nr, u"100001"_s);
}

void TestKorvexSu::pagesAreFetchedOnceTheListHasPainted()
{
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(30);
    f.art.BUSuch_Click();
    VirtualListRow row;
    // Rows 5 and 6 lie beyond the 4 loaded hits, but no page is fetched during painting: the page
    // timer is armed instead and the row stays blank.
    f.art.ARTSULI_GetData(5, row); // while the list paints
    f.art.ARTSULI_GetData(6, row);
    QCOMPARE(f.commands.size(), 1);
    QCOMPARE(row.texts.value(1), QString());
    QVERIFY(f.pageTimer.enabled);

    f.art.pageTimer_Timer(); // once it has painted: one page
    QVERIFY(!f.pageTimer.enabled);
    QCOMPARE(f.commands.size(), 2);
    // One timer tick fetches a single page even though two rows asked for one: 8 hits, 12 rows.
    QCOMPARE(f.su.ar_su_anz, qint16(8));
    QCOMPARE(f.ARTSULI.rows, 12);
}

void TestKorvexSu::articleDialogHoldsTheServerAccessWhileOpen()
{
    SearchFixture f;
    int depth = -1;
    bool idleTimerRuns = true;
    // The hook runs while the modal dialog shows and records the server access depth and the idle
    // lock timer at that moment.
    f.articleDialog.onShow = [&] {
        depth = f.h.session.AccessDepth;
        idleTimerRuns = f.h.server.lockTimerEnabled;
    };
    f.su.kx_ar_su();
    // The idle release cannot end the search's cursor while the dialog is open.
    QCOMPARE(depth, 1);
    QVERIFY(!idleTimerRuns);
    // After the dialog closes, the depth falls back to 0 and the idle timer runs again.
    QCOMPARE(f.h.session.AccessDepth, 0);
    QVERIFY(f.h.server.lockTimerEnabled);
}

void TestKorvexSu::searchGoesOnAfterTheConnectionWasMadeAnew()
{
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(30);
    f.SKBEZ.setText(u"KANNE"_s);
    f.art.BUSuch_Click();
    f.articleRow(5);
    QCOMPARE(f.su.ar_su_anz, qint16(8));
    // The server's session ended (its idle limit, a restart): the next access connects anew.
    f.h.api.Disconnect();
    f.SKBEZ.setText(u"ANDERES"_s); // typed, not searched yet

    const VirtualListRow row = f.articleRow(9);

    QCOMPARE(row.texts.value(1), u"100009"_s);
    QCOMPARE(f.su.ar_su_anz, qint16(12));
    QVERIFY(!f.su.articleSearchEnded());
    const QString next = u"D GETARN^KXCLSU"_s;
    // After the disconnect the commands go: next page, then the first page again with the searched
    // text KANNE rather than the typed ANDERES, then two next pages, which rebuild the server's
    // position from 0 to 12 hits.
    QCOMPARE(f.commands.mid(2),
             (QStringList{next, KorvexSu::firstPageCommand({u"KANNE"_s, {}, {}, {}, {}, {}, {}}), next, next}));
    // Paging then carries on from the rebuilt position.
    QCOMPARE(f.articleRow(13).texts.value(1), u"100013"_s);
}

void TestKorvexSu::quietLineSaysWhenTheSearchStopsAtTheTableEnd_data()
{
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("note");
    // Hits beyond the table end expect the cut note; 30 hits end on their own and expect none.
    QTest::newRow("more than the table holds") << KorvexSu::ArticleTableEnd + 7 << korvex::FMArtsu::cutNote();
    QTest::newRow("a few") << 30 << QString();
}

void TestKorvexSu::quietLineSaysWhenTheSearchStopsAtTheTableEnd()
{
    QFETCH(int, hits);
    QFETCH(QString, note);
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(hits);
    f.art.BUSuch_Click();
    QCOMPARE(f.artNote.text, QString());
    // Asking for the row one past the loaded hits forces a page each turn until the search ends.
    while (!f.su.articleSearchEnded())
        f.articleRow(f.su.ar_su_anz + 1);
    QCOMPARE(f.artNote.text, note);
    QCOMPARE(korvex::FMArtsu::cutNote(), u"Nur die ersten 10.000 Treffer – bitte den Suchbegriff eingrenzen"_s);
    // A new search starts without it.
    f.articles = SearchFixture::numberedArticles(3);
    f.art.BUSuch_Click();
    QCOMPARE(f.artNote.text, QString());
}

void TestKorvexSu::enterInTheSearchFieldSearchesTheSearchKey()
{
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(2);
    f.SKBEZ.textValue = u"größe"_s; // as typed, before the field was left
    // Key code 65 is the letter A, which only types; 13 is Enter, which searches.
    f.art.SKBEZ_KeyUp(65, 0);
    QVERIFY(f.commands.isEmpty());
    f.art.SKBEZ_KeyUp(13, 0);
    // The key is made from the typed text: ö becomes OE, ß becomes SS, and everything is upper
    // case.
    QCOMPARE(f.commands, QStringList{u"D GETARF^KXCLSU(\"GROESSE\",\"\",\"\",\"\",\"\",\"\",\"\")"_s});
    QCOMPARE(f.ARTSULI.rows, 2);
    QCOMPARE(f.ARTSULI.selected, 1);
}

void TestKorvexSu::rowsAreColouredAndFilled()
{
    SearchFixture f;
    // Article lines split at backticks into number, description and department number; missing
    // fields leave their columns empty, as lines two and three show.
    f.articles = {u"100001`Gießkanne grün 10 l`10"_s, u"100002`Spaten`"_s, u"100003"_s};
    f.art.BUSuch_Click();
    const VirtualListRow first = f.articleRow(1);
    QCOMPARE(first.texts.value(1), u"100001"_s);
    QCOMPARE(first.texts.value(2), u"Gießkanne grün 10 l"_s);
    QCOMPARE(first.texts.value(3), u"10"_s);
    for (int column = 1; column <= 4; ++column) {
        QCOMPARE(first.backColors.value(column), 0x00B4FFFFu); // RGB(255, 255, 180)
        QCOMPARE(f.articleRow(2).backColors.value(column), 0x00FFFFFFu);
    }
    QCOMPARE(f.articleRow(2).texts.value(3), QString());
    QCOMPARE(f.articleRow(3).texts.value(2), QString());
    // The first GetData trace entry carries the requested row number in its middle field.
    QCOMPARE(f.h.trace.entries(u"FMArtsu.ARTSULI_GetData"_s).first(), u"Start;1;0"_s);
}

void TestKorvexSu::doubleClickReturnsTheSelectedHit_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("chosen");
    // Row 6 lies within the list's 6 rows (4 hits × 1.5) but beyond the 4 hits, so nothing is
    // chosen.
    QTest::newRow("a hit") << 2 << u"100002"_s;
    QTest::newRow("no row selected") << 0 << QString();
    QTest::newRow("row beyond the hits") << 6 << QString();
}

void TestKorvexSu::doubleClickReturnsTheSelectedHit()
{
    QFETCH(int, selected);
    QFETCH(QString, chosen);
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(4);
    // The whole dialog run happens inside the modal show: load, search, select, double-click.
    f.articleDialog.onShow = [&] {
        f.art.Form_Load();
        f.art.BUSuch_Click();
        QCOMPARE(f.ARTSULI.rows, 6);
        f.ARTSULI.selected = selected;
        f.art.ARTSULI_DblClick();
    };
    QCOMPARE(f.su.kx_ar_su(), chosen);
    // The form is unloaded once in every case, whether a hit was chosen or not.
    QCOMPARE(f.artForm.unloadCount, 1);
}

void TestKorvexSu::launchersClearTheResultAndShowTheirDialog()
{
    SearchFixture f;
    // These are results left from earlier runs; each launcher clears its own before showing its
    // dialog.
    f.su.ar_su_nr = u"100001"_s;
    f.su.knr_su_nr = u"10001"_s;
    f.su.lnr_su_nr = u"70001"_s;
    QCOMPARE(f.su.kx_ar_su(), QString());
    QCOMPARE(f.su.kx_knr_su(), QString());
    f.supplierDialog.onShow = [&] { f.su.lnr_su_nr = u"70002"_s; };
    QCOMPARE(f.su.kx_lnr_su(), u"70002"_s);
    // The hook sets the result again during the second show, so both calls return 70002.
    QCOMPARE(f.su.kx_lnr_su(), u"70002"_s);
    QCOMPARE(f.articleDialog.showCount, 1);
    QCOMPARE(f.customerDialog.showCount, 1);
    QCOMPARE(f.supplierDialog.showCount, 2);
    for (const QString& launcher : {u"kx_ar_su"_s, u"kx_knr_su"_s})
        QCOMPARE(f.h.trace.entries(u"KorvexSU."_s + launcher), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
    // Called through the SearchLaunchers base reference; with no hook the earlier 70002 is cleared
    // and nothing is returned.
    korvex::SearchLaunchers& launchers = f.su;
    f.supplierDialog.onShow = {};
    QCOMPARE(launchers.kx_lnr_su(), QString());
}

void TestKorvexSu::loadFillsTheFilters()
{
    SearchFixture f;
    const QChar sep(0xFF);
    // The server separates entries with the character 0xFF and splits code from text at a
    // backtick; the combo stores code and text split by a newline, after a leading empty entry.
    f.h.db.xecute.insert(u"d HGRP^KXCLSU"_s, u"10`Gartengeräte"_s + sep + u"20`Erden & Dünger"_s);
    f.h.db.xecute.insert(u"d ABTNR^KXCLSU"_s, u"1`Verkauf"_s);
    f.su.ar_su_anz = 7;
    f.art.Form_Load();
    QCOMPARE(f.SHGRP.entries, (QStringList{QString(), u"10\nGartengeräte"_s, u"20\nErden & Dünger"_s}));
    QCOMPARE(f.SABTNR.entries, (QStringList{QString(), u"1\nVerkauf"_s}));
    // The active filter's choices, with J preset; the second filter starts empty.
    QCOMPARE(f.SAKTIV.entries, (QStringList{u""_s, u"J"_s, u"N"_s, u"Z"_s}));
    QCOMPARE(f.SAKTIV.text(), u"J"_s);
    QCOMPARE(f.SGEL.entries, (QStringList{u""_s, u"J"_s, u"N"_s, u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(f.SGEL.text(), QString());
    QCOMPARE(f.ARTSULI.headers(), (QStringList{u"Art.-Nr."_s, u"Bezeichnung"_s, u"Abt.-Nr."_s}));
    QCOMPARE(f.ARTSULI.widths(), (QList<int>{45, 350, 45}));
    // Loading the form resets the loaded hit count from 7 to 0.
    QCOMPARE(f.su.ar_su_anz, qint16(0));
    QCOMPARE(f.h.trace.entries(u"FMArtsu.Form_Load"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
}

void TestKorvexSu::mainGroupClickFillsOrEmptiesTheSubgroups()
{
    SearchFixture f;
    // Subgroups are asked for with the main group code as the argument.
    f.h.db.xecute.insert(u"d UGRP^KXCLSU(10)"_s, u"1001`Kannen"_s + QChar(0xFF) + u"1002`Schläuche"_s);
    f.SHGRP.setText(u"10"_s);
    f.art.SHGRP_Click();
    QCOMPARE(f.SUGRP.entries, (QStringList{QString(), u"1001\nKannen"_s, u"1002\nSchläuche"_s}));

    f.SHGRP.setText(QString());
    f.art.SHGRP_Click();
    // An empty main group empties the subgroups without asking the server, so only one UGRP line
    // is logged.
    QVERIFY(f.SUGRP.entries.isEmpty());
    QCOMPARE(f.h.trace.entries(u"FMArtsu.SHGRP_Click"_s).last(), u"Ende Abbruch HGRP leer;;0"_s);
    QCOMPARE(f.h.db.lines(u"call KX.Windows.Xecute(d UGRP"_s).size(), 1);
}

void TestKorvexSu::searchTextBecomesASearchKey()
{
    SearchFixture f;
    f.SKBEZ.textValue = u"gießkanne für größere ä"_s;
    f.art.SKBEZ_LostFocus();
    // The text is converted as for the search key (ü to UE, ö to OE, ß to SS, ä to AE) and then
    // cut to 18 characters: GIESSKANNE FUER GR.
    QCOMPARE(f.SKBEZ.text(), u"GIESSKANNE FUER GR"_s);
    // Start is traced under an underscore name and Ende under a dotted one.
    QCOMPARE(f.h.trace.entries(u"FMArtsu.SKBEZ_LostFocus"_s), QStringList{u"Start;;0"_s});
    QCOMPARE(f.h.trace.entries(u"FMArtsu.SKBEZ.LostFocus"_s), QStringList{u"Ende;;0"_s});
}

void TestKorvexSu::homeKeyOpensTheSupplierSearch()
{
    SearchFixture f;
    // The name lookup is built with the supplier number inside it; the fake answers only this
    // exact string.
    const QString lookup = u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\",4711,1)),%,2)) W:$F($ZV,\"MSM\") P0"_s;
    f.h.db.xecute.insert(lookup, u"Gartenbau Huber"_s);
    f.supplierDialog.onShow = [&] { f.su.lnr_su_nr = u"4711"_s; };
    // Key code 36 is Home, which opens the supplier dialog; the hook picks supplier 4711.
    f.art.SLNR_KeyUp(36, 0);
    QCOMPARE(f.SLNR.text(), u"4711"_s);
    // The looked-up name is shown in upper case.
    QCOMPARE(f.LBEZ.text(), u"GARTENBAU HUBER"_s);
    QCOMPARE(f.h.trace.entries(u"FMArtsu.SLNR_KeyUp"_s).first(), u"Start;36;0"_s);

    // The picture button does the same; a supplier dialog closed without a choice
    // leaves number and name as they were.
    f.supplierDialog.onShow = {};
    f.art.Suchen_Click();
    // The second show comes from the button.
    QCOMPARE(f.supplierDialog.showCount, 2);
    QCOMPARE(f.SLNR.text(), u"4711"_s);
    QCOMPARE(f.LBEZ.text(), u"GARTENBAU HUBER"_s);
    QCOMPARE(f.h.trace.entries(u"FMArtsu.Suchen_Click"_s), QStringList{u"Start/Ende;;0"_s});
}

void TestKorvexSu::supplierNameIsLookedUpOnEnterAndLeaving()
{
    SearchFixture f;
    f.h.db.xecute.insert(u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\",70001,1)),%,2)) W:$F($ZV,\"MSM\") P0"_s,
                         u"Saatgut Müller"_s);
    f.SLNR.setText(u"70001"_s);
    f.art.SLNR_KeyUp(13, 0);
    QCOMPARE(f.LBEZ.text(), u"SAATGUT MÜLLER"_s);
    f.SLNR.setText(u"70999"_s); // unknown: the server answers ""
    f.art.SLNR_LostFocus();
    QCOMPARE(f.LBEZ.text(), QString());
    // With an empty number, Enter leaves the name alone while leaving the field clears it; neither
    // asks the server, so only the two earlier lookups are logged.
    f.LBEZ.setText(u"X"_s);
    f.SLNR.setText(QString());
    f.art.SLNR_KeyUp(13, 0);
    QCOMPARE(f.LBEZ.text(), u"X"_s);
    f.art.SLNR_LostFocus();
    QCOMPARE(f.LBEZ.text(), QString());
    QCOMPARE(f.h.db.lines(u"call KX.Windows.Xecute(S P0="_s).size(), 2);
}

void TestKorvexSu::serverErrorOfAPageEndsTheSearch()
{
    SearchFixture f;
    f.articles = SearchFixture::numberedArticles(9);
    f.art.BUSuch_Click();
    // The next call through Xecute fails once with a server syntax error.
    f.h.db.failWhen(u"call KX.Windows.Xecute"_s, KorvexError(5007, u"<SYNTAX>"_s), 1);
    f.articleRow(5);
    QCOMPARE(f.h.messages.shown.size(), 1);
    QCOMPARE(f.h.messages.shown.first().title, u"Caché Zugriffsfehler"_s);
    // The failing page ends the search, the rows shrink to the 4 hits already loaded, and both the
    // server operation and the query are wound up.
    QVERIFY(f.su.articleSearchEnded());
    QCOMPARE(f.ARTSULI.rows, 4);
    QCOMPARE(f.h.session.AccessDepth, 0);
    QCOMPARE(f.h.db.openHandles, 0);
}

void TestKorvexSu::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    const QString text = u">CCCCCCCCCCCCCCCCCC"_s;
    // The > mask upper-cases and each C takes any character, 18 in all; ß stays ß, unlike in the
    // search-key conversion.
    QTest::newRow("upper case, ß kept") << text << u"straße äpfel"_s << u"STRAßE ÄPFEL"_s;
    QTest::newRow("18 characters") << text << u"abcdefghijklmnopqrstuvwxyz"_s << u"ABCDEFGHIJKLMNOPQR"_s;
    // Each 9 takes one digit; letters are skipped and input beyond six digits is dropped.
    QTest::newRow("six digits") << u"999999"_s << u"12a34567"_s << u"123456"_s;
    // Only ASCII digits count, so the Arabic-Indic digit is dropped.
    QTest::newRow("no other digits") << u"999999"_s << u"٣47"_s << u"47"_s;
}

void TestKorvexSu::masks()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(MaskedTextBox::masked(mask, typed), shown);
}

QTEST_GUILESS_MAIN(TestKorvexSu)
#include "tst_korvexsu.moc"
