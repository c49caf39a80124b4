/*
 * Runs the first start without a standard server end to end, against a live korvexd process and
 * the real sign-in and server windows. The test seeds in-memory settings with the server's host
 * and port, and uses an admin connection to write the port into server entry 1. It then builds the
 * cacheapi with Qt adapters and hands it both windows' logic. api.SignOn() blocks in nested modal
 * loops, and inside them the Robot timer performs each scripted step once its readiness check
 * holds. A 60-second watchdog aborts the process if a step never becomes ready; afterwards the
 * test checks the session, the stored settings, the trace and the entry on the server.
 */
#include "KorvexdProcess.h"
#include "db/core/MemorySettingsStore.h"
#include "db/core/TextUtil.h"
#include "db/net/TcpDbFactory.h"
#include "db/session/cacheapi.h"
#include "fakes/FakeProgramControl.h"
#include "fakes/TraceCapture.h"
#include "signin/qt/FMPassWindow.h"
#include "signin/qt/FMServerWindow.h"
#include "ui/qt/QtClock.h"
#include "ui/qt/QtMessageBox.h"
#include "ui/qt/QtMousePointer.h"
#include "ui/qt/QtPendingEvents.h"

#include <QtTest>
#include <QtWidgets>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace korvex;
using korvex::test::KorvexdProcess;

namespace {

// Plays the user through the dialogs' own event loops: every few milliseconds it looks
// whether the next step's window is there and then acts, like a person would.
class Robot final : public QObject {
public:
    // ready is polled on every tick until it returns true; act then runs once, and steps run
    // strictly in list order.
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit Robot(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &Robot::tick);
        // The 20 ms timer runs in whatever event loop is active, including the dialogs' modal
        // loops, so it keeps polling while SignOn blocks.
        m_timer.start(20);
    }

    // True once every step's act has been queued; an empty list is done from the start.
    bool done() const { return m_next == m_steps.size(); }
    // Used in failure messages; it names the step whose readiness is still awaited.
    QString waitingFor() const { return done() ? QString() : m_steps[m_next].what; }

private:
    void tick()
    {
        // Returning without advancing means the same step is checked again on the next tick.
        if (done() || !m_steps[m_next].ready())
            return;
        // Queued, so this tick ends before the action opens a modal loop: a timer does
        // not fire again while its own tick is still running.
        QMetaObject::invokeMethod(this, m_steps[m_next++].act, Qt::QueuedConnection);
    }

    QList<Step> m_steps;
    // Index of the next step; tick increments it before the queued act runs, so waitingFor already
    // names the following step.
    qsizetype m_next = 0;
    QTimer m_timer;
};

// Returns the first visible top-level message box whose text begins with textStart, or nullptr;
// steps use it both as a readiness test and to reach the box's buttons.
QMessageBox* shownBox(const QString& textStart)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text().startsWith(textStart))
            return box;
    }
    return nullptr;
}

// Any visible top-level menu, the first found, or nullptr.
QMenu* shownMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace

// The first start without a standard server, on the real windows against a real korvexd:
// the warning, picking the local entry, correcting its port on the server, storing it as
// standard server with the popup menu, then signing in with the typed password.
class TestSigninFlow : public QObject {
    Q_OBJECT

private slots:
    void firstStartChoosesAStandardServerAndSignsIn();
};

void TestSigninFlow::firstStartChoosesAStandardServerAndSignsIn()
{
    KorvexdProcess korvexd;
    QVERIFY2(korvexd.isRunning(), qPrintable(korvexd.errorText()));
    const QString port = QString::number(korvexd.port());

    SessionState session;
    MemorySettingsStore settings;
    // Server and Port under "Cache Login"/"Login" are what the client starts from; Port is checked
    // again after the flow.
    for (const auto& [key, value] : {std::pair{u"Server"_s, korvexd.host()}, std::pair{u"Port"_s, port}})
        settings.setValue(u"Cache Login"_s, u"Login"_s, key, value);
    korvex::test::TraceCapture trace;
    QtMessageBox messages;
    QtMousePointer pointer;
    QtPendingEvents events;
    QtClock clock;
    korvex::test::FakeProgramControl program;
    // TLS is used exactly when the process reports a certificate path.
    const TcpTls tls{!korvexd.certificatePath().isEmpty(), korvexd.certificatePath()};
    {
        // The administrator has pointed entry 1 at this server; the first start picks it.
        TcpDbFactory admin({}, tls);
        // The admin connection lives only in this block, so its entry is saved and closed before
        // the client under test connects.
        QVERIFY2(admin.connect(korvexd.connectionString()), qPrintable(admin.lastError()));
        admin.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
        const std::unique_ptr<DbObject> entry = admin.openObject(u"KX.KassaSW"_s, u"1"_s);
        entry->setProperty(u"PORT"_s, port);
        entry->save();
        entry->close();
    }
    // The factory lambda creates a new TcpDbFactory with default timeouts each time the client
    // needs a connection, sharing the same TLS settings.
    cacheapi api(session, cacheapi::Platform{[tls] { return std::make_unique<TcpDbFactory>(TcpTimeouts{}, tls); }, settings, trace.log(),
                                             messages, pointer, events, clock, program, [] { return QString(); }});
    FMPassWindow passWindow(api);
    FMServerWindow& serverWindow = passWindow.serverWindow();
    // Must precede SignOn, which drives both windows through these logic objects.
    api.setDialogs(&passWindow.logic(), &serverWindow.logic());

    // findChild looks up by object name and yields nullptr if no such widget exists.
    auto* list = serverWindow.findChild<QTreeWidget*>(u"ctList"_s);
    auto* edit = serverWindow.findChild<QPushButton*>(u"BUEdit"_s);
    auto* portBox = serverWindow.findChild<QLineEdit*>(u"BPORT"_s);
    auto* password = passWindow.findChild<QLineEdit*>(u"BPASSWORT"_s);
    QString localRow;
    Robot robot({
        {u"the missing standard server warning"_s, [] { return shownBox(u"Es ist kein Standardserver festgelegt!"_s); },
         [] { shownBox(u"Es ist kein Standardserver festgelegt!"_s)->button(QMessageBox::Ok)->click(); }},
        {u"the server list"_s, [&] { return serverWindow.isVisible() && list->topLevelItemCount() > 0; },
         [&] {
             // Captures the first row as "Nr;Name" for the comparison after the flow.
             localRow = list->topLevelItem(0)->text(0) + u';' + list->topLevelItem(0)->text(1);
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->topLevelItem(0)).center());
         }},
        {u"the picked entry"_s, [&] { return serverWindow.logic().ServerObjektID() == 1; },
         [&] { QTest::mouseClick(edit, Qt::LeftButton); }},
        // Connection entries can be changed only after the sign-on: "Ändern" says so.
        {u"\"Bitte zuerst anmelden.\""_s, [] { return shownBox(u"Bitte zuerst anmelden."_s); },
         [] { shownBox(u"Bitte zuerst anmelden."_s)->button(QMessageBox::Ok)->click(); }},
        {u"the locked boxes with the entry's data"_s,
         [&] { return !shownBox(u"Bitte"_s) && !portBox->isEnabled() && portBox->text() == port; },
         [&] {
             // Right-clicks the second row to open the popup menu; the later check on ServerObjekt
             // shows this click did not change the picked entry.
             QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                               list->visualItemRect(list->topLevelItem(1)).center());
         }},
        {u"the popup menu"_s, [] { return shownMenu(); },
         [] {
             // Down highlights the menu's entry and Return triggers it; shownMenu is looked up
             // again because the menu may differ between calls.
             QTest::keyClick(shownMenu(), Qt::Key_Down);
             QTest::keyClick(shownMenu(), Qt::Key_Return);
         }},
        {u"the stored standard server"_s, [&] { return !passWindow.logic().KeinStandardserver() && !shownMenu(); },
         [&] { QTest::mouseClick(serverWindow.findChild<QPushButton*>(u"BUZurück"_s), Qt::LeftButton); }},
        {u"the sign-in dialog alone"_s, [&] { return !serverWindow.isVisible() && passWindow.isVisible(); },
         [&] {
             QTest::keyClicks(password, u"demo"_s);
             QTest::mouseClick(passWindow.findChild<QPushButton*>(u"BUSpeich"_s), Qt::LeftButton);
         }},
    });
    // qFatal ends the whole process, since a stuck modal loop would otherwise keep SignOn from
    // ever returning; the trace is printed first for diagnosis.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &robot,
            [&robot, &trace] {
                qWarning("%s", qPrintable(trace.entries().join(u'\n')));
                qFatal("sign-in flow stuck waiting for %s", qPrintable(robot.waitingFor()));
            });
    watchdog.start(60000);

    // Returns only after the Robot has signed in with the typed password, having worked through
    // all the dialogs on the way.
    QVERIFY(api.SignOn());

    QVERIFY2(robot.done(), qPrintable(robot.waitingFor()));
    QCOMPARE(session.identity.UserDisplay, u"DEM|Jürgen Weiß"_s);
    QCOMPARE(localRow, u"1;Zentrale München (lokal)"_s);
    QVERIFY(!passWindow.isVisible());
    QVERIFY(!serverWindow.isVisible());
    // The right click picked nothing: the stored standard server is entry 1.
    auto stored = [&](const QString& key) { return settings.value(u"Cache Login"_s, u"Login"_s, key); };
    QCOMPARE(stored(u"ServerObjekt"_s), u"1"_s);
    QCOMPARE(stored(u"Port"_s), port);
    // The password is stored scrambled, compared against ScrambleText's own output for the same
    // input.
    QCOMPARE(stored(u"Passwort"_s), ScrambleText(u"demo"_s));
    // The missing-standard-server warning is traced exactly once in FMPass.Form_Activate.
    QCOMPARE(trace.entries(u"FMPass.Form_Activate"_s).filter(u"Kein Standardserver festgelegt"_s).size(), 1);

    // A fresh connection reads entry 1 back, proving the port written by the administrator is what
    // the server holds.
    TcpDbFactory check({}, tls);
    QVERIFY(check.connect(korvexd.connectionString()));
    const std::unique_ptr<DbObject> entry = check.openObject(u"KX.KassaSW"_s, u"1"_s);
    QCOMPARE(entry->property(u"PORT"_s).toString(), port);
    QCOMPARE(entry->property(u"Type"_s).toLongLong(), 0);
    entry->close();
}

QTEST_MAIN(TestSigninFlow)
#include "tst_signinflow.moc"
