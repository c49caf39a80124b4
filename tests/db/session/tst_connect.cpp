#include "fakes/SessionHarness.h"

#include <QTest>

#include <functional>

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

int errorNumberOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const KorvexError& e) {
        return e.number();
    }
    return 0;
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

    // While it waits the series says what it does: the server and the attempt, between
    // attempts why the last one failed; and it speaks at least every half second of the
    // wait. The window closes once the connection is up.
    void progressNamesServerAndAttempt()
    {
        SessionHarness h;
        h.session.ServerAddress = u"10.0.0.1"_s;
        h.session.ServerPort = u"2000"_s;
        h.db.connectAnswers = {false, false, true};
        h.db.connectWaits = 4;
        h.db.connectError = u"Server 10.0.0.1 Port 2000 nicht erreichbar: Connection refused"_s;
        QList<double> stepTimes;
        h.connectProgress.onStep = [&] { stepTimes.append(h.clock.now); };
        const double start = h.clock.now;
        h.api.Connect(false);

        const QString pause = u"Verbindung zu 10.0.0.1:2000 … Versuch %1 von 3 ohne Erfolg:\n"
                              u"Server 10.0.0.1 Port 2000 nicht erreichbar: Connection refused\n"
                              u"Nächster Versuch in 10 Sekunden"_s;
        QCOMPARE(h.connectProgress.labels,
                 (QStringList{u"Verbindung zu 10.0.0.1:2000 … Versuch 1 von 3"_s, pause.arg(1),
                              u"Verbindung zu 10.0.0.1:2000 … Versuch 2 von 3"_s, pause.arg(2),
                              u"Verbindung zu 10.0.0.1:2000 … Versuch 3 von 3"_s}));
        QVERIFY(stepTimes.size() > 3 * 4); // the attempts ask too, and so do the waits
        double last = start;
        for (double t : stepTimes) {
            QVERIFY2(t - last <= 0.5, qPrintable(QString::number(t - last)));
            last = t;
        }
        QVERIFY(!h.connectProgress.open);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.db.factoriesMade, 3);
    }

    // "Abbrechen" while an attempt waits: the attempt is given up, the series ends at
    // once without its messages, and the caller learns that there is no connection.
    void cancelDuringAnAttempt()
    {
        SessionHarness h;
        h.db.reachable = false;
        h.db.connectWaits = 5;
        h.connectProgress.cancelAtStep = 2;
        int error = 0;
        QString description;
        try {
            h.api.Connect(false);
        } catch (const KorvexError& e) {
            error = e.number();
            description = e.description();
        }
        QCOMPARE(error, int(KorvexError::NotConnected));
        QCOMPARE(description, u"Verbindungsaufbau zu 127.0.0.1:1973 abgebrochen"_s);
        QCOMPARE(h.db.lines(u"connect cn_iptcp"_s).size(), 1);
        QCOMPARE(h.db.lines(u"connect given up"_s).size(), 1);
        QCOMPARE(waits(h), 0);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.server.showCount, 0);
        QCOMPARE(h.program.endCount, 0);
        QVERIFY(!h.connectProgress.open);
    }

    // "Abbrechen" during the wait before the next attempt ends the wait and the series;
    // the next access starts a new series.
    void cancelDuringThePause()
    {
        SessionHarness h;
        h.db.reachable = false;
        h.connectProgress.cancelAtStep = 3;
        QVERIFY_THROWS_EXCEPTION(KorvexError, h.api.BeginDbAccess(false, false));
        QCOMPARE(h.db.lines(u"connect cn_iptcp"_s).size(), 1);
        QCOMPARE(waits(h), 1);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.session.AccessDepth, 0);

        h.db.reachable = true;
        h.connectProgress.cancelAtStep = 0;
        h.connectProgress.cancelled = false;
        h.api.BeginDbAccess(false, false);
        QCOMPARE(h.session.AccessDepth, 1);
        QCOMPARE(h.db.lines(u"connect cn_iptcp"_s).size(), 2);
    }

    // An event during an attempt that needs the server gets an error at once: the attempt
    // running is the connection, never a second one beside it.
    void accessDuringAnAttemptMakesNoSecondConnection()
    {
        SessionHarness h;
        h.db.connectWaits = 2;
        int nested = 0;
        h.connectProgress.onStep = [&] {
            try {
                h.api.Connect(false);
            } catch (const KorvexError& e) {
                nested = e.number();
            }
        };
        h.api.Connect(false);
        QCOMPARE(nested, int(KorvexError::NotConnected));
        QCOMPARE(h.db.factoriesMade, 1);
        QCOMPARE(h.db.lines(u"new KX.Windows"_s).size(), 1);
    }

    // A server that wants TLS is told at once, without a series: retrying cannot help.
    void tlsRequiredReachesTheCaller()
    {
        SessionHarness h;
        h.db.failWhen(u"connect"_s, KorvexError(KorvexError::TlsRequired, u"Der Server verlangt TLS"_s), 1);
        QCOMPARE(errorNumberOf([&] { h.api.Connect(false); }), int(KorvexError::TlsRequired));
        QCOMPARE(h.db.lines(u"connect "_s).size(), 1);
        QVERIFY(h.messages.shown.isEmpty());
        QVERIFY(!h.connectProgress.open);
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
