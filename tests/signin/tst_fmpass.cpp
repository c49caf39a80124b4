/*
 * Tests FMPass, the password dialog's handlers, on a fresh SigninFixture per test. It covers the
 * warning on activation when no standard server is stored, and focus and upper-casing in the text
 * boxes. It also covers the Anmelden take-over with storing and an optional sign-on, the caption
 * rewrite, and the two ways out that end the program. Checks compare shown message boxes,
 * modal-show counts, recorded setting writes, the pointer history and the exact trace entries of
 * each handler.
 */
#include "SigninFixture.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::FMPass;
using korvex::MsgButtons;
using korvex::MsgIcon;
using korvex::Pointer;
using korvex::test::ProgramEnded;
using korvex::test::SigninFixture;

namespace {

// A caption as at start-up, in which only the text after the last colon, the user part, is
// replaced on sign-on.
const QString StartCaption = u"KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: Alt"_s;

} // namespace

class TestFMPass : public QObject {
    Q_OBJECT

private slots:
    void activationWithoutStandardServerWarnsAndOpensTheServerDialog();
    void warningRepeatsPerActivationUntilAStandardServerIsStored();
    void activationIgnoresAFocusThatFails();
    void focusSelectsTheWholeTextWithoutMovingIt();
    void userIsUpperCasedOnLeaving_data();
    void userIsUpperCasedOnLeaving();
    void serverButtonShowsTheServerDialogModally();
    void anmeldenTakesOverStoresAndHides();
    void anmeldenFromTheMainWindowSignsOnAndRewritesTheCaption();
    void anmeldenWithAPasswordTooLongToStoreKeepsTheDialog();
    void signedOnCaption_data();
    void signedOnCaption();
    void abbruchEndsTheProgram();
    void closeBoxEndsTheProgramOtherReasonsDoNot_data();
    void closeBoxEndsTheProgramOtherReasonsDoNot();
};

void TestFMPass::activationWithoutStandardServerWarnsAndOpensTheServerDialog()
{
    SigninFixture f;
    f.pass.setKeinStandardserver(true);

    f.pass.Form_Activate();

    QCOMPARE(f.h.messages.shown.size(), 1);
    const auto& box = f.h.messages.shown[0];
    QCOMPARE(box.title, u"Standardserver?"_s);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    QCOMPARE(box.icon, MsgIcon::None);
    const QStringList parts = {u"Es ist kein Standardserver festgelegt!"_s,
                               u"Bitte wählen Sie aus der Liste die Firma in der Sie arbeiten (linke Maustaste Click)"_s,
                               u" und bestätigen Sie mit der rechten Maustaste (Eintrag als Standard) speichern."_s};
    // Checks that the three sentences appear in this order without fixing the joins between them.
    // Each is searched from the end of the previous match.
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = box.text.indexOf(part, from);
        QVERIFY2(at >= from, qPrintable(part));
        from = at + part.size();
    }
    // After the warning, the server dialog is shown modally once and the password box gets the
    // focus once.
    QCOMPARE(f.serverForm.modalCount, 1);
    QCOMPARE(f.BPASSWORT.focusCount, 1);
    QCOMPARE(f.h.trace.entries(u"FMPass.Form_Activate"_s),
             QStringList({u"Start;;40"_s, u"Kein Standardserver festgelegt;;50"_s, u"Ende;;40"_s}));
    // The server button's handler leaves one combined Start/Ende entry under its own context.
    QCOMPARE(f.h.trace.entries(u"FMPAss.cmdServer_Click"_s), QStringList({u"Start/Ende;;40"_s}));
}

void TestFMPass::warningRepeatsPerActivationUntilAStandardServerIsStored()
{
    SigninFixture f;
    f.pass.setKeinStandardserver(true);
    // Closing the message box activates the window again while the first activation runs.
    f.h.messages.onShow = [&f](const auto&) { f.pass.Form_Activate(); };

    f.pass.Form_Activate(); // the user leaves the server dialog without storing
    // The nested activation from closing the box added no second warning, so re-entry while an
    // activation runs is ignored.
    QCOMPARE(f.h.messages.shown.size(), 1);
    QCOMPARE(f.serverForm.modalCount, 1);

    f.serverForm.onShowModal = [&f] { f.server.mRechts_Click(0); }; // "Eintrag als Standard"
    // This time storing during the modal show clears the flag, so neither the nested activation
    // nor the next one warns again.
    f.pass.Form_Activate();
    QCOMPARE(f.h.messages.shown.size(), 2);
    QCOMPARE(f.serverForm.modalCount, 2);
    QVERIFY(!f.pass.KeinStandardserver());

    f.pass.Form_Activate();
    QCOMPARE(f.h.messages.shown.size(), 2);
    QCOMPARE(f.serverForm.modalCount, 2);
}

void TestFMPass::activationIgnoresAFocusThatFails()
{
    SigninFixture f;
    // A password box that refuses focus must not make activation report or trace an error.
    f.BPASSWORT.focusable = false;
    f.pass.Form_Activate();
    f.pass.Form_GotFocus();
    QCOMPARE(f.h.trace.entries(u"FMPass.Form_Activate"_s), QStringList({u"Start;;40"_s, u"Ende;;40"_s}));
    QVERIFY(f.h.messages.shown.isEmpty());
}

void TestFMPass::focusSelectsTheWholeTextWithoutMovingIt()
{
    SigninFixture f;
    f.BPASSWORT.setText(u"geheim"_s);
    f.BUSER.setText(u"DEM"_s);

    // Entering either box selects from 0 over the whole text (6 and 3 here) but must not set the
    // focus again, as the zero focus count shows.
    f.pass.BPASSWORT_GotFocus();
    f.pass.BUSER_GotFocus();

    QCOMPARE(f.BPASSWORT.selectionStart, 0);
    QCOMPARE(f.BPASSWORT.selectionLength, 6);
    QCOMPARE(f.BUSER.selectionStart, 0);
    QCOMPARE(f.BUSER.selectionLength, 3);
    QCOMPARE(f.BPASSWORT.focusCount + f.BUSER.focusCount, 0);
}

void TestFMPass::userIsUpperCasedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters") << u"dem"_s << u"DEM"_s;
    // ü becomes Ü while ß is kept as typed.
    QTest::newRow("umlauts, ß stays") << u"müß"_s << u"MÜß"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestFMPass::userIsUpperCasedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    SigninFixture f;
    f.BUSER.setText(typed);
    f.pass.BUSER_LostFocus();
    QCOMPARE(f.BUSER.text(), kept);
}

void TestFMPass::serverButtonShowsTheServerDialogModally()
{
    SigninFixture f;
    f.pass.cmdServer_Click();
    QCOMPARE(f.serverForm.modalCount, 1);
    QVERIFY(f.server.isLoaded()); // its list is filled on that first show
}

void TestFMPass::anmeldenTakesOverStoresAndHides()
{
    SigninFixture f;
    f.h.addUser(u"ABC"_s, u"geheim"_s);
    // With LoginProfile cleared, Anmelden falls back to the section Login and writes that name
    // into the session.
    f.h.session.LoginProfile.clear();
    f.BFIRMA.setText(u"1"_s);
    f.BPASSWORT.setText(u"geheim"_s);
    f.BUSER.setText(u"ABC"_s);
    f.passForm.showModeless();
    f.mainWindow.title = StartCaption;

    f.pass.BUSpeich_Click();

    QCOMPARE(f.h.session.LoginProfile, u"Login"_s);
    // Name is written before Passwort, both in the Login section. The stored password value
    // differs from the typed one, while EnteredPassword keeps the typed text.
    QCOMPARE(f.settings.writes,
             QStringList({u"Cache Login/Login/Name=ABC"_s, u"Cache Login/Login/Passwort=dfkfjn"_s}));
    QCOMPARE(f.h.session.EnteredPassword, u"geheim"_s);
    QCOMPARE(f.h.session.UserCode, u"ABC"_s);
    QVERIFY(!f.passForm.isVisible());
    // The hourglass is set for the work and the default pointer restored after it, once each.
    QCOMPARE(f.h.pointer.history, QList<Pointer>({Pointer::Hourglass, Pointer::Default}));
    // Start and Ende are traced under two contexts that differ in case, so each context holds one
    // entry.
    QCOMPARE(f.h.trace.entries(u"FMPass.BUSpeich_Click"_s), QStringList({u"Start;;40"_s}));
    QCOMPARE(f.h.trace.entries(u"FMPAss.BUSpeich_Click"_s), QStringList({u"Ende;40;0"_s}));
    // Not opened from the main window: no sign-on of its own, caption untouched.
    QVERIFY(f.h.trace.entries(u"cacheapi.SignOn"_s).isEmpty());
    QCOMPARE(f.mainWindow.title, StartCaption);
}

void TestFMPass::anmeldenFromTheMainWindowSignsOnAndRewritesTheCaption()
{
    SigninFixture f;
    f.h.addUser(u"ABC"_s, u"geheim"_s);
    f.storeStandardServer(u"127.0.0.1"_s);
    // A visible main window makes Anmelden sign on by itself, and the stored standard server gives
    // that sign-on its address.
    f.mainWindow.visible = true;
    f.mainWindow.title = StartCaption;
    f.pass.showModeless();
    f.BPASSWORT.setText(u"geheim"_s);
    f.BUSER.setText(u"ABC"_s);

    f.pass.BUSpeich_Click();

    QVERIFY(!f.h.trace.entries(u"cacheapi.SignOn"_s).isEmpty());
    QCOMPARE(f.h.session.identity.UserDisplay, u"ABC|Name ABC"_s);
    // Everything after the last colon of the start-up caption is replaced by the new user display.
    QCOMPARE(f.mainWindow.title, u"KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: ABC|Name ABC"_s);
    QCOMPARE(f.passForm.modalCount, 0); // already shown: signed on without showing it again
    QVERIFY(!f.passForm.isVisible());
    QCOMPARE(f.h.trace.entries(u"FMPAss.BUSpeich_Click"_s), QStringList({u"Ende;40;0"_s}));
}

void TestFMPass::anmeldenWithAPasswordTooLongToStoreKeepsTheDialog()
{
    SigninFixture f;
    f.pass.showModeless();
    // A 300-character password cannot be stored, so the failure is reported under the handler's
    // Vorgang prefix and nothing is written.
    f.BPASSWORT.setText(QString(300, u'x'));

    f.pass.BUSpeich_Click();

    QVERIFY(f.settings.writes.isEmpty());
    QVERIFY(f.passForm.isVisible());
    // The pointer is back to Default even though the handler ended with an error.
    QCOMPARE(f.h.pointer.current, Pointer::Default);
    QCOMPARE(f.h.messages.shown.size(), 1);
    QVERIFY(f.h.messages.shown[0].text.startsWith(u"Vorgang: FMPass.BUSpeich_Click.\r\n"_s));
    QCOMPARE(f.h.trace.entries(u"FMPAss.BUSpeich_Click"_s), QStringList({u"Ende mit Fehler;;40"_s}));
}

void TestFMPass::signedOnCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    const QString user = u"DEM|Max Demo"_s;
    QTest::newRow("start-up caption") << StartCaption
                                      << u"KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: DEM|Max Demo"_s;
    QTest::newRow("after a menu sign-in") << u"KORVEX Listora  Firma: 1  Benutzer: ABC|Alt"_s
                                          << u"KORVEX Listora  Firma: 1  Benutzer: DEM|Max Demo"_s;
    // Text from the first [ on is dropped before the last colon is searched, so the colon after
    // [Test] does not count.
    QTest::newRow("'[' drops the rest") << u"Firma: 1 Benutzer: Alt [Test]: x"_s << u"Firma: 1 Benutzer: DEM|Max Demo"_s;
    // Without a colon in the kept part, the result is a blank followed by the user display; an
    // empty caption gives the same.
    QTest::newRow("no ':' before '['") << u"KORVEX Listora [Firma: 1]"_s << u" DEM|Max Demo"_s;
    QTest::newRow("no ':'") << u"KORVEX Listora"_s << u" DEM|Max Demo"_s;
    QTest::newRow("empty") << QString() << u" DEM|Max Demo"_s;
    // Only the last colon counts: "A:" is kept and "B" is replaced.
    QTest::newRow("last ':' counts") << u"Benutzer: A:B"_s << u"Benutzer: A: DEM|Max Demo"_s;
}

void TestFMPass::signedOnCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(FMPass::signedOnCaption(caption, u"DEM|Max Demo"_s), expected);
}

void TestFMPass::abbruchEndsTheProgram()
{
    SigninFixture f;
    // UserDisplay is set first so that the test can see Abbruch clear it on the way out.
    f.h.session.identity.UserDisplay = u"ABC|Name ABC"_s;

    // The handler leaves through ProgramEnded instead of returning, after one unload and the
    // cacheapi end sequence.
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, f.pass.BuAusst_Click());

    QVERIFY(f.h.session.identity.UserDisplay.isEmpty());
    QCOMPARE(f.h.program.unloadCount, 1);
    QCOMPARE(f.h.trace.entries(u"FMPass.BuAusst_Click"_s), QStringList({u"Start;;40"_s, u"Ende End folgt;;0"_s}));
    // cacheapi.Ende traces its own start and end, the end noting that end follows.
    QCOMPARE(f.h.trace.entries(u"cacheapi.Ende"_s), QStringList({u"Start ENDE;;0"_s, u"Ende ENDE;es folgt end;0"_s}));
}

void TestFMPass::closeBoxEndsTheProgramOtherReasonsDoNot_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("close box") << 0;
    QTest::newRow("by code") << 1;
    QTest::newRow("session end") << 2;
    QTest::newRow("task manager") << 3;
    QTest::newRow("owner closing") << 5;
}

void TestFMPass::closeBoxEndsTheProgramOtherReasonsDoNot()
{
    QFETCH(int, reason);
    SigninFixture f;
    // For reason 0 the handler leaves through ProgramEnded after its second trace entry. For the
    // other reasons it returns normally, end is never called, and it traces Ende.
    if (reason == 0) {
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, f.pass.Form_QueryUnload(reason));
        QCOMPARE(f.h.trace.entries(u"FMPASS.Form_QueryUnload"_s),
                 QStringList({u"Start;;40"_s, u"Programm Abbruch Ende es folgt End;;0"_s}));
    } else {
        f.pass.Form_QueryUnload(reason);
        QCOMPARE(f.h.program.endCount, 0);
        QCOMPARE(f.h.trace.entries(u"FMPASS.Form_QueryUnload"_s), QStringList({u"Start;;40"_s, u"Ende;;40"_s}));
    }
}

// QTEST_GUILESS_MAIN creates a QCoreApplication without widgets, which is enough since every
// control is a fake.
QTEST_GUILESS_MAIN(TestFMPass)
#include "tst_fmpass.moc"
