#include "KorvexdProcess.h"
#include "db/core/TextUtil.h"
#include "db/net/TcpDbFactory.h"
#include "fakes/SessionHarness.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <memory>

using namespace korvex;
using namespace korvex::test;
using namespace Qt::Literals::StringLiterals;

// The session against a real korvexd with the demo company (company 1, branch 0):
// DEM/"demo" active, MÜL/"kasse" active, ALT/"alt" inactive ("N"), KLE/"klein" inactive ("j").
namespace {

const QString Refusal = u"Passwort Falsch oder Benutzer nicht Aktiv."_s;
const QString SecondMessage =
    u"Der Server ist nicht erreichbar!\r\nBitte Versuchen Sie die Anmeldung zu einem späteren Zeitpunk noch ein mal."_s;

// The certificate of the server under test when it serves TLS (KORVEX_TEST_TLS): pinned.
QString serverCertificate;

// Short limits so the dead-server cases end quickly; a live loopback server answers far sooner.
DbFactoryMaker tcpMaker(int connectMs = 2000, int callMs = 5000)
{
    const TcpTls tls{!serverCertificate.isEmpty(), serverCertificate};
    return [=]() -> std::unique_ptr<DbFactory> { return std::make_unique<TcpDbFactory>(TcpTimeouts{connectMs, callMs}, tls); };
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class SignOnKorvexdTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<KorvexdProcess> m_server;

    QString commandLine(const QString& user, const QString& password) const
    {
        return u"1 0 "_s + user + u' ' + password + u' ' + m_server->host() + u' '
            + QString::number(m_server->port());
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<KorvexdProcess>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
        serverCertificate = m_server->certificatePath();
    }

    // Every new connection is an anonymous server session: after the idle release the
    // session layer signs on again by itself, and business calls go on working.
    void signsOnAgainAfterReconnect()
    {
        SessionHarness h(tcpMaker());
        h.commandLine = commandLine(u"DEM"_s, u"demo"_s);
        QVERIFY(h.api.SignOn());
        h.api.Disconnect();
        QStringList fields;
        QVERIFY(h.api.ServerCallSplit(u"d ABTNR^KXCLSU"_s, u"\u00ff"_s, fields) > 0);
        QVERIFY2(h.messages.shown.isEmpty(), qPrintable(h.messages.texts().join(u'\n')));
    }

    void rightPassword()
    {
        SessionHarness h(tcpMaker());
        h.commandLine = commandLine(u"DEM"_s, u"demo"_s);
        QVERIFY2(h.api.SignOn(), qPrintable(h.messages.texts().join(u'\n')));

        const SessionState& s = h.session;
        QCOMPARE(s.identity.UserDisplay, u"DEM|Jürgen Weiß"_s);
        QCOMPARE(s.identity.UserName, u"Jürgen Weiß"_s);
        QCOMPARE(s.identity.PersonnelNumber, u"1001"_s);
        QCOMPARE(s.identity.DepartmentNumber, u"90"_s);
        QCOMPARE(s.identity.DepartmentName, u"Verwaltung"_s);
        QCOMPARE(s.identity.MainDepartmentNumber, u"9"_s);
        QCOMPARE(s.identity.UserDW, u"1"_s);
        QCOMPARE(s.identity.UserGroup, u"ADMIN"_s);
        QCOMPARE(s.identity.UserFax, u"089 4711-190"_s);
        QCOMPARE(s.identity.UserEmail, u"j.weiss@korvex-demo.de"_s);
        QVERIFY(!s.SignOnFailed);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(s.AccessDepth, 0);
        QVERIFY(h.server.lockTimerEnabled);

        // The server session serves company 1 now: its department list answers.
        QStringList fields;
        QVERIFY(h.api.ServerCallSplit(u"d ABTNR^KXCLSU"_s, u"\u00ff"_s, fields) > 0);
        QVERIFY2(fields.filter(u"Verwaltung"_s).size() == 1, qPrintable(fields.join(u'|')));
        QVERIFY(h.messages.shown.isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << u"DEM"_s << u"falsch"_s;
        QTest::newRow("password in other case") << u"DEM"_s << u"DEMO"_s;
        QTest::newRow("inactive N") << u"ALT"_s << u"alt"_s;
        QTest::newRow("inactive lower-case j") << u"KLE"_s << u"klein"_s;
    }
    void refused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        SessionHarness h(tcpMaker());
        h.commandLine = commandLine(user, password);
        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.messages.texts(), QStringList{Refusal});
        QCOMPARE(h.messages.shown.first().title, u"Anmeldung an Caché."_s);
        QVERIFY(h.session.SignOnFailed);
        QVERIFY(!h.session.SkipStoredPassword);
        QCOMPARE(h.session.identity.UserDisplay, u""_s);
        QCOMPARE(h.session.AccessDepth, 0);
    }

    // korvexd answers an unknown code like a wrong password, so that a guesser cannot
    // tell which codes exist.
    void unknownUserCode()
    {
        SessionHarness h(tcpMaker());
        h.commandLine = commandLine(u"XYZ"_s, u"demo"_s);
        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.messages.texts(), QStringList{Refusal});
        QVERIFY(h.session.SignOnFailed);
        QVERIFY(!h.session.SkipStoredPassword);
    }

    // The stored settings name the server and hold the password; the user is the one the
    // server finds for that password, umlaut and all.
    void userFoundByPassword()
    {
        SessionHarness h(tcpMaker());
        const QString app = u"Cache Login"_s;
        h.settings.setValue(app, u"Login"_s, u"ServerObjekt"_s, u"1"_s);
        h.settings.setValue(app, u"Login"_s, u"Server"_s, m_server->host());
        h.settings.setValue(app, u"Login"_s, u"Port"_s, QString::number(m_server->port()));
        h.settings.setValue(app, u"Login"_s, u"Passwort"_s, ScrambleText(u"kasse"_s));

        QVERIFY2(h.api.SignOn(), qPrintable(h.messages.texts().join(u'\n')));
        QCOMPARE(h.signIn.showCount, 0);
        QCOMPARE(h.session.UserCode, u"MÜL"_s);
        QCOMPARE(h.session.identity.UserDisplay, u"MÜL|Björn Müller"_s);
        QCOMPARE(h.session.WJ, u"2025"_s);
        QCOMPARE(h.server.wj.text(), u"2025"_s);
        QCOMPARE(h.api.UserViaPasswort(u"demo"_s), u"DEM"_s);
        QCOMPARE(h.api.UserViaPasswort(u"niemand"_s), u""_s);
    }

    // Nothing listens on the port: the two series of attempts, their messages, program end.
    void nothingListening()
    {
        SessionHarness h(tcpMaker());
        h.commandLine = u"1 0 DEM demo 127.0.0.1 "_s + QString::number(freePort());
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, h.api.SignOn());
        QCOMPARE(h.messages.shown.size(), 2);
        QCOMPARE(h.messages.shown.last().text, SecondMessage);
        QCOMPARE(h.server.showCount, 1);
        QCOMPARE(h.program.endCount, 1);
    }

    // Something accepts the connection and never says a word: each attempt ends at its
    // time limit and counts as failed.
    void listeningButSilent()
    {
        QTcpServer silent; // never serviced: the kernel accepts, nobody answers
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        SessionHarness h(tcpMaker(300, 300));
        h.commandLine = u"1 0 DEM demo 127.0.0.1 "_s + QString::number(silent.serverPort());
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, h.api.SignOn());
        QCOMPARE(h.messages.shown.size(), 2);
        QCOMPARE(h.messages.shown.last().text, SecondMessage);
    }

    // "Abbrechen" while an attempt waits for a silent server ends it at once, long before
    // its time limit: the sign-on reports that the connection was cancelled, and the
    // program goes on.
    void cancelWhileASilentServerIsTried()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        SessionHarness h(tcpMaker(30000, 30000));
        h.commandLine = u"1 0 DEM demo 127.0.0.1 "_s + QString::number(silent.serverPort());
        h.connectProgress.cancelAtStep = 5; // asked every 50 ms
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!h.api.SignOn());
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY2(h.messages.shown.first().text.contains(
                     u"Verbindungsaufbau zu 127.0.0.1:%1 abgebrochen"_s.arg(silent.serverPort())),
                 qPrintable(h.messages.shown.first().text));
        QCOMPARE(h.program.endCount, 0);
        QVERIFY(!h.connectProgress.open);
    }

    // A client without TLS in its profile meets a TLS korvexd: one attempt, and the error
    // box says what the server wants, instead of two series and "nicht erreichbar".
    void plainClientMeetsTlsServer()
    {
        KorvexdProcess::Options options;
        options.tls = true;
        KorvexdProcess tlsServer(options);
        QVERIFY2(tlsServer.isRunning(), qPrintable(tlsServer.errorText()));
        SessionHarness h([] { return std::make_unique<TcpDbFactory>(TcpTimeouts{2000, 5000}); });
        h.commandLine = u"1 0 DEM demo "_s + tlsServer.host() + u' ' + QString::number(tlsServer.port());
        QVERIFY(!h.api.SignOn());
        QCOMPARE(h.messages.shown.size(), 1);
        const QString text = h.messages.shown.first().text;
        QVERIFY2(text.contains(u"Fehler: %1\r\n"_s.arg(KorvexError::TlsRequired))
                     && text.contains(u"verlangt eine verschlüsselte Verbindung (TLS)"_s),
                 qPrintable(text));
        QCOMPARE(h.program.endCount, 0);
    }

    // The server stops answering in the middle of the work: the call ends at its time
    // limit with the error box, the access is given back, and the next access connects
    // again once the server answers.
    void serverStopsAnswering()
    {
        SessionHarness h(tcpMaker(2000, 500));
        h.commandLine = commandLine(u"DEM"_s, u"demo"_s);
        QVERIFY(h.api.SignOn());

        const pid_t pid = pid_t(m_server->processId());
        auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        QVERIFY(m_server->pause());
        const QString wj = h.api.ServerCall(u"S P0=$P(^FA(0),\"`\",2) W P0"_s);
        resume.dismiss();
        QCOMPARE(::kill(pid, SIGCONT), 0);

        QCOMPARE(wj, u""_s);
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY2(h.messages.shown.first().text.contains(u"Fehler: %1\r\n"_s.arg(KorvexError::Timeout)),
                 qPrintable(h.messages.shown.first().text));
        QCOMPARE(h.session.AccessDepth, 0);
        QCOMPARE(h.api.ServerCall(u"S P0=$P(^FA(0),\"`\",2) W P0"_s), u"2025"_s);
    }
};

QTEST_GUILESS_MAIN(SignOnKorvexdTest)
#include "tst_signon_korvexd.moc"
