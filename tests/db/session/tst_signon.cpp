#include "db/core/TextUtil.h"
#include "fakes/SessionHarness.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Refusal = u"Passwort Falsch oder Benutzer nicht Aktiv."_s;
const QString SetUser = u"call KX.Windows.Xecute(S FIRMA=1,FIL=0,PERSONAL=\"ABC\")"_s;

// Connected before the sign-on, so a failure scripted for the sign-on's own server
// calls does not hit the session set-up of the connection.
void connectFirst(SessionHarness& h)
{
    h.api.BeginDbAccess(false, false);
    h.api.EndDbAccess(false);
}

} // namespace

class SignOnTest : public QObject {
    Q_OBJECT

private slots:
    void accepted()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.commandLine = u"1 0 abc geheim"_s; // the code is looked up in upper case
        h.session.SignOnFailed = true;
        QVERIFY(h.api.SignOn());

        const SessionState& s = h.session;
        QCOMPARE(s.identity.UserDisplay, u"abc|Name ABC"_s);
        QCOMPARE(s.identity.UserName, u"Name ABC"_s);
        QCOMPARE(s.identity.PersonnelNumber, u"9ABC"_s);
        QCOMPARE(s.identity.DepartmentNumber, u"10"_s);
        QCOMPARE(s.identity.DepartmentName, u"Einkauf"_s);
        QCOMPARE(s.identity.MainDepartmentNumber, u"1"_s);
        QCOMPARE(s.identity.UserDW, u"21"_s);
        QCOMPARE(s.identity.UserGroup, u"3"_s);
        QCOMPARE(s.identity.UserFax, u"0711 4711"_s);
        QCOMPARE(s.identity.UserEmail, u"abc@example.com"_s);
        QVERIFY(!s.SignOnFailed);
        QVERIFY(h.messages.shown.isEmpty());
        // One request: the server compares the password; no personnel record is read.
        QCOMPARE(h.db.lines(u"signon"_s), QStringList{u"signon 1 ABC"_s});
        QVERIFY(h.db.lines(u"open KX.ParPersEdv"_s).isEmpty());
        QCOMPARE(h.db.lines(u"call KX.Windows.Xecute"_s).last(),
                 u"call KX.Windows.Xecute(S FIRMA=1,FIL=0,PERSONAL=\"abc\")"_s);
        QCOMPARE(h.db.openHandles, 0);
        QCOMPARE(s.AccessDepth, 0);
        QVERIFY(h.server.lockTimerEnabled);
        QCOMPARE(h.signIn.hideCount, 1);
        QCOMPARE(h.server.hideCount, 1);
        QCOMPARE(h.trace.entries(u"cacheapi.SignOn"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("aktiv");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("signedOn");
        QTest::newRow("right password") << u"geheim"_s << u"J"_s << u"geheim"_s << true;
        QTest::newRow("wrong password") << u"geheim"_s << u"J"_s << u"falsch"_s << false;
        QTest::newRow("case counts") << u"geheim"_s << u"J"_s << u"Geheim"_s << false;
        QTest::newRow("inactive") << u"geheim"_s << u"N"_s << u"geheim"_s << false;
        QTest::newRow("lower-case j is inactive") << u"geheim"_s << u"j"_s << u"geheim"_s << false;
        QTest::newRow("empty matches empty") << u""_s << u"J"_s << u""_s << true;
        QTest::newRow("empty does not match a password") << u"geheim"_s << u"J"_s << u""_s << false;
    }
    void refused()
    {
        QFETCH(QString, stored);
        QFETCH(QString, aktiv);
        QFETCH(QString, entered);
        QFETCH(bool, signedOn);
        SessionHarness h;
        h.addUser(u"ABC"_s, stored, aktiv);
        h.commandLine = u"1 0 ABC "_s + entered;
        h.signIn.password.setText(u"tippfehler"_s);
        h.signIn.password.focusable = false; // hidden at that moment

        QCOMPARE(h.api.SignOn(), signedOn);
        QCOMPARE(h.session.SignOnFailed, !signedOn);
        QVERIFY(!h.session.SkipStoredPassword);
        QCOMPARE(h.db.openHandles, 0);
        QCOMPARE(h.session.AccessDepth, 0);
        if (signedOn) {
            QVERIFY(h.messages.shown.isEmpty());
            return;
        }
        QCOMPARE(h.messages.shown.size(), 1);
        QCOMPARE(h.messages.shown.first().text, Refusal);
        QCOMPARE(h.messages.shown.first().title, u"Anmeldung an Caché."_s);
        QCOMPARE(h.messages.shown.first().icon, MsgIcon::Information);
        QCOMPARE(h.session.identity.UserDisplay, u""_s);
        QCOMPARE(h.signIn.password.selectionStart, 0);
        QCOMPARE(h.signIn.password.selectionLength, 10);
        QVERIFY(h.db.lines(u"call KX.Windows.Xecute(S FIRMA"_s).size() == 1); // only the connect's
    }

    // An error in any step: the error box names the step, the next attempt asks in the
    // dialog and ignores the stored password, and nothing is left open.
    void failingStep_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("step");
        QTest::newRow("sign-on request") << u"signon"_s << u"Anmeldung mit nicht existierendem Personalcode"_s;
        QTest::newRow("company, branch, user") << u"call KX.Windows.Xecute(S FIRMA"_s
                                               << u"Firma Filiale Personal Setzen"_s;
    }
    void failingStep()
    {
        QFETCH(QString, failing);
        QFETCH(QString, step);
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.commandLine = u"1 0 ABC geheim"_s;
        h.session.UserCode = u"ABC"_s;
        connectFirst(h);
        h.db.failWhen(failing, KorvexError(99, u"Fehlerbeschreibung"_s));

        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.messages.shown.size(), 1);
        QCOMPARE(h.messages.shown.first().text, u"Vorgang: cacheapi.user_anmeld "_s + step
                                                    + u".\r\n\r\nFehler: 99\r\nFehlerbeschreibung\r\n\r\n"_s);
        QCOMPARE(h.messages.shown.first().title, u"Caché Zugriffsfehler"_s);
        QVERIFY(h.session.SignOnFailed);
        QVERIFY(h.session.SkipStoredPassword);
        QCOMPARE(h.session.identity.UserDisplay, u""_s);
        QCOMPARE(h.db.openHandles, 0);
        QCOMPARE(h.session.AccessDepth, 0);
        QVERIFY(h.server.lockTimerEnabled);
        QCOMPARE(h.signIn.hideCount, 1);
    }

    // The server answers an unknown code like a wrong password, so as not to tell a
    // guesser which codes exist: the user sees the refusal.
    void unknownCodeIsRefusedLikeAWrongPassword()
    {
        SessionHarness h;
        h.commandLine = u"1 0 XYZ geheim"_s;
        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.messages.texts(), QStringList{Refusal});
        QVERIFY(h.session.SignOnFailed);
        QVERIFY(!h.session.SkipStoredPassword);
    }

    // A server error in the sign-on request (not a refusal) goes to the error box.
    void serverErrorInTheSignOnRequest()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.commandLine = u"1 0 ABC geheim"_s;
        h.db.object(u"KX.ParPersEdv"_s, u"1||ABC"_s)->insert(u"PNR"_s, u"fehlt"_s); // no personnel base
        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY(h.messages.shown.first().text.startsWith(
            u"Vorgang: cacheapi.user_anmeld Anmeldung mit nicht existierendem Personalcode.\r\n\r\nFehler: 5001\r\n"_s));
    }

    // A failing step loads nothing half: the identity of the earlier sign-on stays.
    void failingStepKeepsTheEarlierIdentity()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.commandLine = u"1 0 ABC geheim"_s;
        QVERIFY(h.api.SignOn());
        h.db.object(u"KX.ParPersEdv"_s, u"1||ABC"_s)->insert(u"PNAME"_s, u"Neuer Name"_s);
        h.db.failWhen(u"call KX.Windows.Xecute(S FIRMA"_s, KorvexError(99, u"weg"_s));
        h.signIn.onShowModal = [&h] { h.signIn.password.setText(u"geheim"_s); };

        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.session.identity.UserName, u"Name ABC"_s);
        QCOMPARE(h.session.identity.UserFax, u"0711 4711"_s);
        QCOMPARE(h.session.identity.UserDisplay, u""_s);
    }

    // User and password from the command line are refused: the next attempt asks in the
    // sign-in dialog, keeping the command line's connection data, instead of trying the
    // same data again for ever.
    void commandLineRefusalAsksInTheDialog()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.commandLine = u"1 0 ABC falsch 10.0.0.7"_s;
        h.signIn.onShowModal = [&h] { h.signIn.password.setText(u"geheim"_s); };

        int attempts = 0;
        do {
            h.session.SkipStoredPassword = false; // as the main window does before each attempt
            ++attempts;
            QVERIFY(attempts < 5);
        } while (!h.api.SignOn());

        QCOMPARE(attempts, 2);
        QCOMPARE(h.commandLineReads, 1);
        QCOMPARE(h.signIn.showCount, 1);
        QCOMPARE(h.messages.texts(), QStringList{Refusal});
        QCOMPARE(h.session.ServerAddress, u"10.0.0.7"_s);
        QCOMPARE(h.session.identity.UserDisplay, u"ABC|Name ABC"_s);
        QVERIFY(h.db.lines(u"call KX.Windows.Xecute(S P0"_s).isEmpty()); // stored settings not read
    }

    // The same from the stored settings: the refused data are not taken again.
    void settingsRefusalAsksInTheDialog()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.addUser(u"DEF"_s, u"alt"_s);
        const QString app = u"Cache Login"_s;
        h.settings.setValue(app, u"Login"_s, u"ServerObjekt"_s, u"1"_s);
        h.settings.setValue(app, u"Login"_s, u"Name"_s, u"DEF"_s);
        h.settings.setValue(app, u"Login"_s, u"Passwort"_s, ScrambleText(u"alt"_s));
        h.db.object(u"KX.ParPersEdv"_s, u"1||DEF"_s)->insert(u"Aktiv"_s, u"N"_s);
        h.signIn.onShowModal = [&h] { h.signIn.password.setText(u"geheim"_s); };

        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.signIn.showCount, 0);
        h.session.SkipStoredPassword = false;
        QVERIFY(h.api.SignOn());
        QCOMPARE(h.signIn.showCount, 1);
        QCOMPARE(h.session.UserCode, u"ABC"_s);
    }

    void userViaPasswort()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        QCOMPARE(h.api.UserViaPasswort(u"geheim"_s), u"ABC"_s);
        QCOMPARE(h.api.UserViaPasswort(u"unbekannt"_s), u""_s);
        h.db.failWhen(u"userbypassword"_s, KorvexError(99, u"kaputt"_s));
        QCOMPARE(h.api.UserViaPasswort(u"geheim"_s), u""_s);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.db.openHandles, 0);
        QCOMPARE(h.session.AccessDepth, 0);
        QCOMPARE(h.db.lines(u"userbypassword"_s).first(), u"userbypassword 1 geheim"_s);
    }
};

QTEST_GUILESS_MAIN(SignOnTest)
#include "tst_signon.moc"
