/*
 * Tests FMStart, the start window that signs on, lists the filters of one type, and shows a chosen
 * filter in the grid. Every control, the timer and the server are fakes. Form_Load signs on, sets
 * the caption, switches the buttons off and starts Timer1, and the first Timer1_Timer loads the
 * article filters. filttyp_Click cycles the type and reloads the list, while lifilter_Click and
 * BUSuch_Click show one filter. Fixture's started() performs load and the first tick, then clears
 * the server log and the messages, so later checks see only the test's own traffic.
 */
#include "app/FMStart.h"
#include "fakes/FakeButton.h"
#include "fakes/FakeCombo.h"
#include "fakes/FakeForm.h"
#include "fakes/FakeGrid.h"
#include "fakes/FakeTextBox.h"
#include "fakes/FakeTimer.h"
#include "fakes/SessionHarness.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

// Company 1 with the user DEM ("Name DEM") signing on from the command line, and the
// filters of each type.
struct Fixture {
    SessionHarness h;
    // Shortcuts into the harness, so tests can write f.server, f.messages, f.program and
    // f.session.
    FakeDbServer& server = h.db;
    FakeMessageBox& messages = h.messages;
    FakeProgramControl& program = h.program;
    SessionState& session = h.session;

    FakeForm form;
    FakeButton filttyp;
    FakeCombo lifilter;
    FakeTextBox filtbez;
    FakeGrid grid;
    // Each fake button gets the caption the window shows for it.
    FakeButton BUSuch{QStringLiteral("Suchen")};
    FakeButton BULoe{QStringLiteral("Position Löschen")};
    FakeButton BUExport{QStringLiteral("Export")};
    FakeButton BUDruck{QStringLiteral("Drucken")};
    FakeButton BuSpeich{QStringLiteral("Speichern")};
    FakeTimer Timer1;
    // Counters raised by the two callbacks FMStart receives for opening the sign-in and about
    // windows.
    int signInShown = 0;
    int aboutShown = 0;
    // Declared after every control, so all of them exist when window is built from them.
    FMStart window{h.api,
                   {form, filttyp, lifilter, filtbez, grid, BUSuch, BULoe, BUExport, BUDruck, BuSpeich, Timer1},
                   {[this] { ++signInShown; }, [this] { ++aboutShown; }}};

    Fixture()
    {
        h.addUser(QStringLiteral("DEM"), QStringLiteral("demo"));
        h.commandLine = QStringLiteral("1 0 DEM demo");
        // Rows as the server sends them: id, number, description in its 7-bit form.
        server.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("ArtBezeich"),
                       {{QStringLiteral("1||7"), QStringLiteral("7"), QStringLiteral("Gr}ne Woche")},
                        {QStringLiteral("1||12"), QStringLiteral("12"), QStringLiteral("Kasse")},
                        {QStringLiteral("1||30"), QStringLiteral("30"), QStringLiteral("Aktion")}});
        // A single customer filter and a single supplier filter, so each type click shows a
        // different list.
        server.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("KundBezeich"),
                       {{QStringLiteral("1||2"), QStringLiteral("2"), QStringLiteral("Stammkunden")}});
        server.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("LiefBezeich"),
                       {{QStringLiteral("1||4"), QStringLiteral("4"), QStringLiteral("Gro~h{ndler")}});
    }

    // The state after start-up and the first tick.
    void started()
    {
        window.Form_Load();
        window.Timer1_Timer();
        // Clearing here leaves later checks with only what the test itself caused.
        server.log.clear();
        messages.shown.clear();
    }

    // Buttons switched by vis, in its order.
    QList<bool> visButtons() const { return {BULoe.enabled, BUExport.enabled, BUDruck.enabled, BUSuch.enabled}; }
};

// The caption for Firma 1, Filiale 0 and the user display "DEM|Name DEM". Only the part after the
// bar appears after "Benutzer: ".
const QString Caption = QStringLiteral("KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: Name DEM");

} // namespace

class TestFMStart : public QObject {
    Q_OBJECT

private slots:
    void startCaption_data();
    void startCaption();
    void load_signsOnAndWaitsForTheFirstTick();
    void load_repeatsTheSignOnUntilItSucceeds();
    void load_showsAnEscapedErrorAndSignsOnThroughTheDialog();
    void tick_loadsTheArticleFiltersWithNothingSelected();
    void typeButton_cyclesAndResets_data();
    void typeButton_cyclesAndResets();
    void selection_showsTheLastMatchingDescription_data();
    void selection_showsTheLastMatchingDescription();
    void emptyFilter_disablesTheGridButEnablesTheButtons();
    void suchen_reloadsTheTypedFilterWithoutTouchingSpeichern();
    void focusFailure_isIgnored();
    void serverError_goesToTheErrorBoxAndClosesTheQuery();
    void unload_disconnectsThenEndsOnce();
    void unload_duringAnEndStartedElsewhere_letsThatEndFinish();
    void ausstiegAndBeenden_unloadTheWindow();
    void menus_openTheirWindows();
};

void TestFMStart::startCaption_data()
{
    QTest::addColumn<QString>("firma");
    QTest::addColumn<QString>("filiale");
    QTest::addColumn<QString>("userDisplay");
    QTest::addColumn<QString>("caption");

    // The user display is split at '|' and only its second field is shown.
    QTest::newRow("name after the code") << "1" << "0" << "DEM|Name DEM" << Caption;
    // Fields after the second are dropped, so "Extra" does not appear.
    QTest::newRow("only the second field")
        << "12" << "3" << "ABC|Anna|Extra"
        << "KORVEX Listora              Firma: 12     Filiale: 3     Benutzer: Anna";
    // Without a bar there is no second field, so nothing follows "Benutzer: ".
    QTest::newRow("no bar: no name") << "1" << "0" << "DEM"
                                     << "KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: ";
    // Empty values leave each label followed directly by its spaces.
    QTest::newRow("empty display") << "" << "" << ""
                                   << "KORVEX Listora              Firma:      Filiale:      Benutzer: ";
}

void TestFMStart::startCaption()
{
    QFETCH(QString, firma);
    QFETCH(QString, filiale);
    QFETCH(QString, userDisplay);
    QFETCH(QString, caption);
    QCOMPARE(FMStart::startCaption(firma, filiale, userDisplay), caption);
}

void TestFMStart::load_signsOnAndWaitsForTheFirstTick()
{
    Fixture f;
    // Load alone, without a tick.
    f.window.Form_Load();

    QCOMPARE(f.form.title, Caption);
    // All four buttons that vis switches start off, and so does Speichern.
    QCOMPARE(f.visButtons(), QList<bool>({false, false, false, false}));
    QVERIFY(!f.BuSpeich.enabled);
    // The timer was enabled exactly once, and no filter query ran yet. The list waits for the
    // first tick.
    QCOMPARE(f.Timer1.history, QList<bool>{true});
    QVERIFY(f.window.filterType().isEmpty());
    QVERIFY(f.server.lines(QStringLiteral("query Filter.Auswahl")).isEmpty());
    QVERIFY(f.messages.shown.isEmpty());
}

void TestFMStart::load_repeatsTheSignOnUntilItSucceeds()
{
    Fixture f;
    // The first attempt fails on the server; the loop signs on again through the dialog.
    f.server.failWhen(QStringLiteral("signon"), KorvexError(5001, QStringLiteral("gesperrt")), 1);
    // The dialog fills in the password, so the second signon succeeds.
    f.h.signIn.onShowModal = [&f] { f.h.signIn.password.setText(QStringLiteral("demo")); };

    f.window.Form_Load();

    // Two signons: the failed one and the one after the dialog.
    QCOMPARE(f.server.lines(QStringLiteral("signon")).size(), 2);
    QCOMPARE(f.form.title, Caption);
    // A successful retry leaves neither SkipStoredPassword nor SignOnFailed set.
    QVERIFY(!f.session.SkipStoredPassword);
    QVERIFY(!f.session.SignOnFailed);
    QVERIFY(f.Timer1.enabled);
}

void TestFMStart::load_showsAnEscapedErrorAndSignsOnThroughTheDialog()
{
    Fixture f;
    // Without a command line the sign-on relies on the stored settings and the dialog.
    f.h.commandLine.clear();
    f.h.settings.setValue(QStringLiteral("Cache Login"), QStringLiteral("Login"), QStringLiteral("Name"),
                          QStringLiteral("DEM"));
    int shown = 0;
    // The first show of the sign-in dialog fails.
    f.h.signIn.onShowModal = [&f, &shown] {
        if (++shown == 1)
            throw KorvexError(9003, QStringLiteral("Verbindung verloren"));
        f.h.signIn.password.setText(QStringLiteral("demo"));
    };

    f.window.Form_Load();

    // One error box (from the sign-on or from this loop), then the dialog again.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Caché Zugriffsfehler"));
    QVERIFY(f.messages.shown[0].text.contains(QStringLiteral("9003")));
    QCOMPARE(shown, 2);
    QCOMPARE(f.form.title, Caption);
    QVERIFY(!f.session.SignOnFailed);
}

void TestFMStart::tick_loadsTheArticleFiltersWithNothingSelected()
{
    Fixture f;
    f.window.Form_Load();
    f.server.log.clear();

    // The first tick stops the timer, so the list is loaded only once, by an ArtBezeich query for
    // company 1.
    f.window.Timer1_Timer();

    QVERIFY(!f.Timer1.enabled);
    QCOMPARE(f.window.filterType(), QStringLiteral("A"));
    QCOMPARE(f.filttyp.captionText, QStringLiteral("Artikelfilter"));
    QCOMPARE(f.server.lines(QStringLiteral("execute ")),
             QStringList{QStringLiteral("execute Filter.Auswahl.ArtBezeich(1)")});
    // Each entry is the number, a newline and the upper-cased description. The umlauts come out
    // lower-case within the upper-cased text. The item data hold the bare numbers.
    QCOMPARE(f.lifilter.entries, QStringList({QStringLiteral("7\nGRüNE WOCHE"), QStringLiteral("12\nKASSE"),
                                              QStringLiteral("30\nAKTION")}));
    QCOMPARE(f.lifilter.data, QVariantList({QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("30")}));
    // Nothing is selected, so the grid stays disabled and untouched.
    QVERIFY(f.lifilter.current.isEmpty());
    QVERIFY(!f.grid.enabled);
    QVERIFY(f.grid.calls.isEmpty());
    // The query's handle is closed after reading.
    QCOMPARE(f.server.openHandles, 0);
}

void TestFMStart::typeButton_cyclesAndResets_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("entries");

    // The type cycles A, K, L and back to A, so three clicks return to the articles.
    QTest::newRow("one") << 1 << "Kundenfilter" << "K" << "KundBezeich" << QStringList{"2\nSTAMMKUNDEN"};
    QTest::newRow("two") << 2 << "Lieferantenfilter" << "L" << "LiefBezeich"
                         << QStringList{QStringLiteral("4\nGROßHäNDLER")};
    QTest::newRow("three: back to articles")
        << 3 << "Artikelfilter" << "A" << "ArtBezeich" << QStringList{"7\nGRüNE WOCHE", "12\nKASSE", "30\nAKTION"};
}

void TestFMStart::typeButton_cyclesAndResets()
{
    QFETCH(int, clicks);
    QFETCH(QString, caption);
    QFETCH(QString, type);
    QFETCH(QString, query);
    QFETCH(QStringList, entries);

    Fixture f;
    f.started();
    for (int i = 0; i < clicks; ++i) {
        // A filter is shown before every click.
        f.lifilter.setText(f.lifilter.entryData(0).toString());
        f.window.lifilter_Click();
        f.window.table().rowCount = 5;
        f.window.table().allFetched = true;
        QVERIFY(f.grid.enabled);
        QVERIFY(!f.filtbez.text().isEmpty());

        f.window.filttyp_Click();

        // Every type click clears the selection and the description, disables the grid and resets
        // the table's rowCount and allFetched.
        QVERIFY(f.lifilter.current.isEmpty());
        QVERIFY(f.filtbez.text().isEmpty());
        QVERIFY(!f.grid.enabled);
        QCOMPARE(f.window.table().rowCount, 0);
        QVERIFY(!f.window.table().allFetched);
    }
    QCOMPARE(f.filttyp.captionText, caption);
    QCOMPARE(f.window.filterType(), type);
    // Only the last query is checked: the one for the type finally reached.
    QCOMPARE(f.server.lines(QStringLiteral("execute ")).constLast(),
             QStringLiteral("execute Filter.Auswahl.%1(1)").arg(query));
    QCOMPARE(f.lifilter.entries, entries);
    // After a type click, all four vis buttons are on even though nothing is selected.
    QCOMPARE(f.visButtons(), QList<bool>({true, true, true, true}));
}

void TestFMStart::selection_showsTheLastMatchingDescription_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");

    // The description is taken from entries whose number before the newline equals the chosen
    // number exactly. For 7, the last match ZWEITER wins over ERSTER, and 70 does not count as a
    // match even though it comes later.
    const QStringList twice{"7\nERSTER", "8\nANDERER", "7\nZWEITER", "70\nDRITTER"};
    QTest::newRow("number listed twice: the last wins") << twice << "7" << "ZWEITER";
    QTest::newRow("listed once") << twice << "8" << "ANDERER";
    QTest::newRow("typed, not listed") << twice << "99" << "";
    // An entry with no newline has no description, even when its number matches.
    QTest::newRow("no entry has a description") << QStringList{"5"} << "5" << "";
}

void TestFMStart::selection_showsTheLastMatchingDescription()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, number);
    QFETCH(QString, description);

    Fixture f;
    f.started();
    f.lifilter.entries = entries;
    f.lifilter.current = number;
    // The table is dirtied and Speichern switched on, so the reset done by lifilter_Click can be
    // seen.
    f.BuSpeich.enabled = true;
    f.window.table().rowCount = 3;
    f.window.table().columnCount = 2;
    f.window.table().deletedCount = 2;
    f.window.table().allFetched = true;
    f.window.table().readCursor = QStringLiteral("k9");

    f.window.lifilter_Click();

    QCOMPARE(f.filtbez.text(), description);
    QVERIFY(f.grid.enabled);
    // Choosing a filter switches Speichern off.
    QVERIFY(!f.BuSpeich.enabled);
    QCOMPARE(f.visButtons(), QList<bool>({true, true, true, true}));
    // The grid is rebound, refreshed and focused, in that order.
    QCOMPARE(f.grid.calls, QStringList({"rebind", "refresh", "setFocus"}));
    QCOMPARE(f.window.table().rowCount, 0);
    // columnCount is reset to 3, not to 0 like the other counters.
    QCOMPARE(f.window.table().columnCount, qint16(3));
    QCOMPARE(f.window.table().deletedCount, 0);
    QVERIFY(!f.window.table().allFetched);
    QCOMPARE(f.window.table().readCursor, QVariant(QString()));
    QCOMPARE(f.server.lines(QStringLiteral("connect")).size(), 0); // still connected
}

void TestFMStart::emptyFilter_disablesTheGridButEnablesTheButtons()
{
    Fixture f;
    f.started();
    f.lifilter.current = QStringLiteral("12");
    f.window.lifilter_Click();
    // Speichern is switched on only after the selection, to see that filter_inh leaves it alone.
    f.BuSpeich.enabled = true;

    f.window.filter_inh(QString());

    QVERIFY(!f.grid.enabled);
    QCOMPARE(f.visButtons(), QList<bool>({true, true, true, true}));
    QVERIFY(f.BuSpeich.enabled); // vis leaves "Speichern" alone
    // The description follows the combo text, not the argument.
    QCOMPARE(f.filtbez.text(), QStringLiteral("KASSE"));
}

void TestFMStart::suchen_reloadsTheTypedFilterWithoutTouchingSpeichern()
{
    Fixture f;
    f.started();
    f.lifilter.current = QStringLiteral("30");
    f.BuSpeich.enabled = true;

    // BUSuch_Click shows the number in the combo like lifilter_Click does, but it does not switch
    // Speichern off.
    f.window.BUSuch_Click();

    QCOMPARE(f.filtbez.text(), QStringLiteral("AKTION"));
    QVERIFY(f.grid.enabled);
    QVERIFY(f.BuSpeich.enabled);
    QCOMPARE(f.grid.calls, QStringList({"rebind", "refresh", "setFocus"}));
}

void TestFMStart::focusFailure_isIgnored()
{
    Fixture f;
    f.started();
    // Makes the grid's setFocus fail. The failure must not surface as a message, and the buttons
    // still end up on.
    f.grid.focusFails = true;
    f.lifilter.current = QStringLiteral("7");

    f.window.lifilter_Click();

    QCOMPARE(f.grid.calls.constLast(), QStringLiteral("setFocus"));
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.visButtons(), QList<bool>({true, true, true, true}));
}

void TestFMStart::serverError_goesToTheErrorBoxAndClosesTheQuery()
{
    Fixture f;
    f.started();
    // Reading the customer rows fails with 9003.
    f.server.failWhen(QStringLiteral("next Filter.Auswahl.KundBezeich"),
                      KorvexError(9003, QStringLiteral("Verbindung verloren")));

    f.window.filttyp_Click();

    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Caché Zugriffsfehler"));
    // The box names the procedure FMStart.filter_typ and includes the code, and the failed query
    // is closed so no handle stays open.
    QVERIFY2(f.messages.shown[0].text.startsWith(QStringLiteral("Vorgang: FMStart.filter_typ ")),
             qPrintable(f.messages.shown[0].text));
    QVERIFY(f.messages.shown[0].text.contains(QStringLiteral("9003")));
    QCOMPARE(f.server.lines(QStringLiteral("close Filter.Auswahl.KundBezeich")).size(), 1);
    QCOMPARE(f.server.openHandles, 0);
    // The type has changed all the same, and the window goes on.
    QCOMPARE(f.filttyp.captionText, QStringLiteral("Kundenfilter"));
    // The list is empty because no row was read.
    QVERIFY(f.lifilter.entries.isEmpty());
}

void TestFMStart::unload_disconnectsThenEndsOnce()
{
    Fixture f;
    f.started();
    bool disconnectedFirst = false;
    // Ending the program unloads every window, this one again among them.
    f.program.onUnload = [&f, &disconnectedFirst] {
        disconnectedFirst = f.server.lines(QStringLiteral("disconnect")).size() == 1;
        f.window.Form_Unload();
    };

    // Ending the program shows up as the ProgramEnded exception.
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, f.window.Form_Unload());

    QVERIFY(disconnectedFirst);
    QCOMPARE(f.server.lines(QStringLiteral("disconnect")).size(), 1);
    QCOMPARE(f.program.unloadCount, 1);
    QCOMPARE(f.program.endCount, 1);
    // AccessDepth ends at 0 after the nested unload.
    QCOMPARE(f.session.AccessDepth, 0);
}

void TestFMStart::unload_duringAnEndStartedElsewhere_letsThatEndFinish()
{
    Fixture f;
    f.started();
    // "Abbruch" in the sign-in dialog ends the program, which unloads this window.
    f.program.onUnload = [&f] { f.window.Form_Unload(); };

    // An end begun by EndProgram unloads this window, and its Form_Unload must not begin a second
    // end. The trace shows one start and one finish entry, and the program ends once.
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, f.h.api.EndProgram());

    QCOMPARE(f.h.trace.entries(QStringLiteral("cacheapi.Ende")),
             (QStringList{QStringLiteral("Start ENDE;;0"), QStringLiteral("Ende ENDE;es folgt end;0")}));
    QCOMPARE(f.program.unloadCount, 1);
    QCOMPARE(f.program.endCount, 1);
}

void TestFMStart::ausstiegAndBeenden_unloadTheWindow()
{
    Fixture f;
    f.started();
    // Both handlers only unload the form. The fake form does not call Form_Unload, so the program
    // is not ended here.
    f.window.BUAusstieg_Click();
    QCOMPARE(f.form.unloadCount, 1);
    f.window.Beenden_Click();
    QCOMPARE(f.form.unloadCount, 2);
    QCOMPARE(f.program.endCount, 0); // the window's unload handler ends the program
}

void TestFMStart::menus_openTheirWindows()
{
    Fixture f;
    f.started();
    // Each menu handler calls only its own callback given to the constructor, once per click.
    f.window.mLogin_Click();
    QCOMPARE(f.signInShown, 1);
    QCOMPARE(f.aboutShown, 0);
    f.window.HilfeUeber_Click();
    QCOMPARE(f.aboutShown, 1);
}

QTEST_GUILESS_MAIN(TestFMStart)
#include "tst_fmstart.moc"
