#include "fakes/SessionHarness.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString FirstMessage = u"Server nach 3 Versuchen nicht erreichbar!\r\nBitte Kontrollieren Sie die Verbindungsdaten"_s;
const QString SecondMessage =
    u"Der Server ist nicht erreichbar!\r\nBitte Versuchen Sie die Anmeldung zu einem späteren Zeitpunk noch ein mal."_s;

int waits(const SessionHarness& h)
{
    return h.trace.entries(u"cacheapi.Wait"_s).count(u"Start;;0"_s);
}

} // namespace

class ConnectTest : public QObject {
    Q_OBJECT

private slots:
    void connectsAndSetsUpTheServerSession()
    {
        SessionHarness h;
        h.session.UserCode = u"ABC"_s;
        h.api.Connect(false);

        QCOMPARE(h.db.log, (QStringList{u"connect cn_iptcp:127.0.0.1[1973]:KORVEX"_s, u"new KX.Windows"_s,
                                        u"call KX.Windows.Xecute(S FIRMA=1,FIL=0,PERSONAL=\"ABC\")"_s,
                                        u"call KX.Windows.Xecute(D ^%XTT)"_s, u"close KX.Windows"_s}));
        QCOMPARE(h.db.openHandles, 0);
        h.api.Connect(false); // connected: nothing happens
        QCOMPARE(h.db.factoriesMade, 1);
        QCOMPARE(h.trace.entries(u"cacheapi.Connect"_s).size(), 4);
    }

    void quoteInUserCodeStaysInsideTheValue()
    {
        SessionState session;
        session.UserCode = u"A\"B"_s;
        QCOMPARE(cacheapi::CompanyBranchUserCommand(session), u"S FIRMA=1,FIL=0,PERSONAL=\"A\"\"B\""_s);
    }

    // Three attempts 10 seconds apart, the first message, the server dialog, three more,
    // the second message, and the program ends through the sign-in dialog's exit.
    void unreachableServerEndsTheProgram()
    {
        SessionHarness h;
        h.db.reachable = false;
        h.session.identity.UserDisplay = u"ABC|Name"_s;
        QList<int> dialogShowsAtMessage;
        h.messages.onShow = [&](const FakeMessageBox::Shown&) { dialogShowsAtMessage.append(h.server.showCount); };
        const double start = h.clock.now;

        QVERIFY_THROWS_EXCEPTION(ProgramEnded, h.api.Connect(false));

        QCOMPARE(h.db.lines(u"connect "_s).size(), 6);
        QCOMPARE(h.db.factoriesMade, 6);
        QCOMPARE(waits(h), 4); // none after the third attempt of a series
        QVERIFY(h.clock.now - start >= 40.0);
        QCOMPARE(h.messages.shown.size(), 2);
        QCOMPARE(h.messages.shown.at(0).text, FirstMessage);
        QCOMPARE(h.messages.shown.at(0).title, u"Anmeldung an Caché"_s);
        QCOMPARE(h.messages.shown.at(0).icon, MsgIcon::Exclamation);
        QCOMPARE(h.messages.shown.at(0).buttons, MsgButtons::Ok);
        QCOMPARE(h.messages.shown.at(1).text, SecondMessage);
        QCOMPARE(h.messages.shown.at(1).title, u"Anmeldung an Caché"_s);
        QCOMPARE(h.messages.shown.at(1).icon, MsgIcon::Critical);
        QCOMPARE(dialogShowsAtMessage, (QList<int>{0, 1})); // the dialog between the two messages
        QCOMPARE(h.server.hideCount, 1);
        QCOMPARE(h.session.identity.UserDisplay, u""_s);
        QCOMPARE(h.signIn.exitCount, 1);
        QCOMPARE(h.program.unloadCount, 1);
        QCOMPARE(h.program.endCount, 1);
        QCOMPARE(h.trace.entries(u"cacheapi.Ende"_s),
                 (QStringList{u"Start ENDE;;0"_s, u"Ende ENDE;es folgt end;0"_s}));
    }

    // The server dialog shows the data that failed; what the user corrects in its boxes
    // (here without saving anything) is tried at once, without a wait.
    void serverDialogCorrectsTheData()
    {
        SessionHarness h;
        h.db.reachable = false;
        h.session.ServerAddress = u"10.0.0.1"_s;
        h.session.ServerPort = u"2000"_s;
        h.session.WJ = u"2024"_s;
        QStringList shown;
        h.server.onShowModal = [&] {
            shown = QStringList{h.server.firma.text(), h.server.filiale.text(), h.server.serverIp.text(),
                                h.server.port.text(), h.server.nameSpace.text(), h.server.wj.text()};
            h.server.serverIp.setText(u"10.0.0.9"_s);
            h.server.firma.setText(u"2"_s);
            h.server.serverObjektId = 4;
            h.db.reachable = true;
        };
        h.api.Connect(false);

        QCOMPARE(shown, (QStringList{u"1"_s, u"0"_s, u"10.0.0.1"_s, u"2000"_s, u"KORVEX"_s, u"2024"_s}));
        QCOMPARE(h.messages.texts(), QStringList{FirstMessage});
        QCOMPARE(h.server.showCount, 1);
        QCOMPARE(waits(h), 2);
        QCOMPARE(h.db.lines(u"connect "_s).last(), u"connect cn_iptcp:10.0.0.9[2000]:KORVEX"_s);
        QCOMPARE(h.db.lines(u"call KX.Windows.Xecute(S FIRMA"_s).last(),
                 u"call KX.Windows.Xecute(S FIRMA=2,FIL=0,PERSONAL=\"\")"_s);
        QCOMPARE(h.session.ServerObjekt, u"4"_s);
        QCOMPARE(h.session.WJ, u"2024"_s);
        QCOMPARE(h.db.lines(u"call KX.Windows.Xecute(D ^%XTT)"_s).size(), 1);
    }

    void quietModeRetriesWithoutLimit()
    {
        SessionHarness h;
        h.db.connectAnswers = QList<bool>(7, false);
        h.api.Connect(true);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.server.showCount, 0);
        QCOMPARE(h.db.lines(u"connect "_s).size(), 8);
        QCOMPARE(waits(h), 7);
        QCOMPARE(h.program.endCount, 0);
    }

    // A server that refuses the session raises its error to the caller at once: no
    // retry series, no message of its own, no access opened.
    void refusedSessionReachesTheCaller()
    {
        SessionHarness h;
        h.db.failWhen(u"connect"_s, KorvexError(12, u"Unbekannter Namespace KORVEX"_s), 1);
        QVERIFY_THROWS_EXCEPTION(KorvexError, h.api.BeginDbAccess(true, false));
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(waits(h), 0);
        QCOMPARE(h.session.AccessDepth, 0);
        QCOMPARE(h.pointer.current, Pointer::Default);

        QCOMPARE(h.api.ServerCall(u"W 1"_s), u""_s); // the next access tries again
        QCOMPARE(h.db.lines(u"connect "_s).size(), 2);
    }

    // A click during the wait that needs the server gets one attempt and an error, not a
    // retry series of its own inside the running one.
    void accessDuringTheWaitDoesNotNestASeries()
    {
        SessionHarness h;
        h.db.connectAnswers = {false, false};
        QList<int> errors;
        h.events.onProcess = [&] {
            if (!errors.isEmpty())
                return;
            try {
                h.api.BeginDbAccess(true, false);
                errors.append(0);
            } catch (const KorvexError& error) {
                errors.append(error.number());
            }
        };
        h.api.Connect(false);
        QCOMPARE(errors, QList<int>{KorvexError::NotConnected});
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.session.AccessDepth, 0);
        QCOMPARE(h.pointer.current, Pointer::Default);
        QVERIFY(h.api.factory().isConnected());
    }

    // An access during the wait that connects sets the new server session up and signs
    // the user on again; the series then finds that connection and sets up nothing more.
    void accessDuringTheWaitThatConnectsSetsUpOnce()
    {
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.session.UserCode = u"ABC"_s;
        h.session.EnteredPassword = u"geheim"_s;
        h.session.identity.UserDisplay = u"ABC|Name ABC"_s;
        h.db.connectAnswers = {false};
        bool accessed = false;
        h.events.onProcess = [&] {
            if (accessed)
                return;
            accessed = true;
            h.api.BeginDbAccess(false, false);
            h.api.EndDbAccess(false);
        };
        h.api.Connect(false);
        QVERIFY(accessed);
        QCOMPARE(h.db.factoriesMade, 2);
        QCOMPARE(h.db.lines(u"signon"_s), QStringList{u"signon 1 ABC"_s});
        QCOMPARE(h.db.lines(u"call KX.Windows.Xecute(D ^%XTT)"_s).size(), 1);
        QCOMPARE(h.db.openHandles, 0);
    }

    void nestedAccessEnablesTheTimerOnlyAtTheOutermostEnd()
    {
        SessionHarness h;
        h.api.BeginDbAccess(true, false);
        QCOMPARE(h.pointer.current, Pointer::Hourglass);
        h.api.BeginDbAccess(false, false);
        QCOMPARE(h.session.AccessDepth, 2);
        QVERIFY(!h.server.lockTimerEnabled);

        h.api.EndDbAccess(false);
        QCOMPARE(h.session.AccessDepth, 1);
        QVERIFY(!h.server.lockTimerEnabled);
        QCOMPARE(h.pointer.current, Pointer::Hourglass);

        h.api.EndDbAccess(true);
        QCOMPARE(h.session.AccessDepth, 0);
        QVERIFY(h.server.lockTimerEnabled);
        QCOMPARE(h.pointer.current, Pointer::Default);
        QCOMPARE(h.server.lockTimerHistory, (QList<bool>{false, false, true}));
        QCOMPARE(h.db.factoriesMade, 1);
    }

    void unmatchedEndKeepsTheDepthAtZero()
    {
        SessionHarness h;
        h.api.EndDbAccess(false);
        QCOMPARE(h.session.AccessDepth, 0);
        h.api.BeginDbAccess(false, false);
        QCOMPARE(h.session.AccessDepth, 1);
    }

    // The session set-up after connecting fails: no access is opened, the pointer comes
    // back and the half-made connection is dropped, so the next access starts over.
    void failedSetUpOpensNoAccess()
    {
        SessionHarness h;
        h.db.failWhen(u"call KX.Windows.Xecute(S FIRMA"_s, KorvexError(100, u"<SYNTAX>"_s), 1);
        QVERIFY_THROWS_EXCEPTION(KorvexError, h.api.BeginDbAccess(true, false));
        QCOMPARE(h.session.AccessDepth, 0);
        QCOMPARE(h.pointer.current, Pointer::Default);
        QCOMPARE(h.db.openHandles, 0);
        QVERIFY(h.db.log.contains(u"disconnect"_s));

        h.api.BeginDbAccess(false, false);
        QCOMPARE(h.db.factoriesMade, 2);
        QCOMPARE(h.session.AccessDepth, 1);
    }

    void disconnectResetsTheDepthAndStopsTheTimer()
    {
        SessionHarness h;
        h.api.BeginDbAccess(false, false);
        h.api.BeginDbAccess(false, false);
        h.api.Disconnect();
        QCOMPARE(h.session.AccessDepth, 0);
        QVERIFY(!h.server.lockTimerEnabled);
        QCOMPARE(h.db.log.last(), u"disconnect"_s);

        h.api.BeginDbAccess(false, false); // the next access connects again
        QCOMPARE(h.db.factoriesMade, 2);
        h.api.Disconnect();
        h.api.Disconnect(); // not connected: nothing to do
        QCOMPARE(h.db.lines(u"disconnect"_s).size(), 2);
    }

    void endProgramUnloadsAndEnds()
    {
        SessionHarness h;
        QStringList atUnload;
        h.program.onUnload = [&] { atUnload = h.trace.entries(u"cacheapi.Ende"_s); };
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, h.api.EndProgram());
        QCOMPARE(atUnload, QStringList{u"Start ENDE;;0"_s});
        QCOMPARE(h.trace.entries(u"cacheapi.Ende"_s),
                 (QStringList{u"Start ENDE;;0"_s, u"Ende ENDE;es folgt end;0"_s}));
        QCOMPARE(h.program.endCount, 1);
    }

    void wait_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("hundredths");
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("elapsed");
        QTest::newRow("ten seconds") << 8 * 3600.0 << 1000 << 20 << 10;
        QTest::newRow("nothing to wait") << 8 * 3600.0 << 0 << 0 << 0;
        QTest::newRow("midnight ends the wait") << 86399.0 << 1000 << 2 << 1;
    }
    void wait()
    {
        QFETCH(double, start);
        QFETCH(int, hundredths);
        QFETCH(int, passes);
        QFETCH(int, elapsed);
        SessionHarness h;
        h.clock.now = start;
        qint32 elapsedSeconds = -1;
        h.api.Wait(hundredths, elapsedSeconds);
        QCOMPARE(h.events.count, passes);
        QCOMPARE(elapsedSeconds, elapsed);
    }
};

QTEST_GUILESS_MAIN(ConnectTest)
#include "tst_connect.moc"
