#include "cacheapi.h"

#include "ConnectProgress.h"
#include "DialogPorts.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/TraceLog.h"
#include "ui/Clock.h"
#include "ui/MessageBox.h"
#include "ui/MousePointer.h"
#include "ui/PendingEvents.h"
#include "ui/ProgramControl.h"

#include <QScopeGuard>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

// Connection lifecycle: connecting with retries, the access brackets with the idle
// timer, disconnecting, waiting and the program end.
namespace korvex {

namespace {

QString connectTitle()
{
    return cacheapi::tr("Anmeldung an Caché");
}

QString notConnected()
{
    return cacheapi::tr("Keine Verbindung zum Server");
}

constexpr int AttemptsPerSeries = 3;
constexpr qint32 RetryPause = 1000; // hundredths of a second

} // namespace

DbFactory& cacheapi::factory()
{
    if (!m_factory)
        throw KorvexError(KorvexError::NotConnected, notConnected());
    return *m_factory;
}

bool cacheapi::factoryConnected()
{
    if (!m_factory)
        return false;
    try {
        return m_factory->isConnected();
    } catch (const KorvexError&) {
        return false;
    }
}

bool cacheapi::attemptConnection()
{
    // An access started from an event during the wait may have connected meanwhile; it
    // has set that connection's server session up.
    if (factoryConnected())
        return true;
    m_factory = m_platform.makeFactory();
    // While the attempt waits for the server, window events run and "Abbrechen" ends it.
    if (m_progress)
        m_factory->setConnectWait([progress = m_progress] { return progress->stillWanted(); });
    m_attempting = true;
    bool connected = false;
    {
        const auto attemptOver = qScopeGuard([this] { m_attempting = false; });
        // An unreachable or silent server answers false; a server that refuses the
        // session (unknown namespace, other version, TLS) raises its error to the caller,
        // as retrying cannot help there.
        connected = m_factory->connect(m_session.ConnectionString()) && m_factory->isConnected();
    }
    if (!connected)
        return false;
    // Set up by the attempt that made the connection, and only by it: the set-up signs
    // the user on again, and a second one would repeat the sign-on and the commands.
    setUpServerSession();
    ++m_connections;
    return true;
}

void cacheapi::Connect(bool quiet)
{
    const QString name = u"cacheapi.Connect"_s;
    trace(name, u"Start"_s);
    if (factoryConnected()) {
        trace(name, u"Ende"_s);
        return;
    }
    const auto failed = [&](const QString& why) {
        trace(name, u"Ende"_s);
        throw KorvexError(KorvexError::NotConnected, why);
    };
    if (m_attempting) {
        // Reached from an event while an attempt waits for the server: that attempt is
        // the one to connect, never a second one beside it.
        failed(notConnected());
    }
    if (m_connecting) {
        // Reached from an event while a retry series runs (a click during the wait, the
        // server dialog it shows): one attempt only, never a second series inside the first.
        if (!attemptConnection()) {
            failed(m_progress && m_progress->cancelled() ? m_progress->cancelledText() : notConnected());
        }
    } else {
        connectInSeries(quiet);
    }
    trace(name, u"Ende"_s);
}

void cacheapi::connectInSeries(bool quiet)
{
    m_connecting = true;
    ConnectProgress progress(m_connectProgress, m_session);
    m_progress = &progress;
    const auto seriesOver = qScopeGuard([this] {
        m_connecting = false;
        m_progress = nullptr;
    });
    // "Abbrechen" ends the series at once; the caller reports that it has no connection.
    const auto endIfCancelled = [&] {
        if (progress.cancelled()) {
            trace(u"cacheapi.Connect"_s, u"Ende"_s, progress.cancelledText());
            throw KorvexError(KorvexError::NotConnected, progress.cancelledText());
        }
    };
    const int total = quiet ? 0 : AttemptsPerSeries;
    quint8 attempts = 0;
    int shown = 0; // the attempt the window names (quiet mode counts no attempts)
    bool firstSeriesDone = false;
    for (;;) {
        progress.attempt(++shown, total);
        if (attemptConnection())
            return;
        endIfCancelled();
        if (!quiet && ++attempts >= AttemptsPerSeries) {
            progress.finish();
            if (firstSeriesDone)
                giveUpConnecting();
            m_platform.messages.show(tr("Server nach 3 Versuchen nicht erreichbar!\r\n"
                                        "Bitte Kontrollieren Sie die Verbindungsdaten"),
                                     connectTitle(), MsgButtons::Ok, MsgIcon::Exclamation);
            if (m_server) {
                // The dialog shows the data that failed, and what the user corrects
                // there is what the second series tries.
                fillConnectionBoxes();
                m_server->showModal();
                takeOverConnectionBoxes();
            }
            firstSeriesDone = true;
            attempts = 0;
            shown = 0;
            continue;
        }
        progress.pause(shown, total, m_factory ? m_factory->lastError() : QString(), RetryPause / 100);
        qint32 elapsed = 0;
        Wait(RetryPause, elapsed);
        endIfCancelled();
    }
}

void cacheapi::giveUpConnecting()
{
    m_platform.messages.show(tr("Der Server ist nicht erreichbar!\r\n"
                                "Bitte Versuchen Sie die Anmeldung zu einem späteren Zeitpunk noch ein mal."),
                             connectTitle(), MsgButtons::Ok, MsgIcon::Critical);
    if (m_server)
        m_server->hide();
    m_session.identity.UserDisplay.clear();
    if (factoryConnected()) {
        try {
            m_factory->disconnect();
        } catch (const KorvexError&) {
        }
    }
    m_connecting = false;
    // The sign-in dialog's exit action ends the program; EndProgram is the backstop.
    if (m_signIn)
        m_signIn->BuAusst_Click();
    EndProgram();
}

void cacheapi::setUpServerSession()
{
    try {
        // Every connection starts a new server session that serves nothing but the sign-in
        // until it signs on: after the idle release the signed-on user signs on again.
        if (!m_session.identity.UserDisplay.isEmpty()) {
            try {
                m_factory->signOn(m_session.Firma, ConvertText(m_session.UserCode, u"GUIKORVEX"_s),
                                  m_session.EnteredPassword);
            } catch (const KorvexError&) {
                // Refused (the password was reset, the connection data now name another
                // company): the session stays anonymous, and its business calls report
                // "nicht angemeldet" until the user signs on again.
            }
        }
        const std::unique_ptr<DbObject> windows = m_factory->newObject(u"KX.Windows"_s);
        windows->call(u"Xecute"_s, {CompanyBranchUserCommand(m_session)});
        windows->call(u"Xecute"_s, {u"D ^%XTT"_s});
    } catch (const KorvexError&) {
        // A session without company and user must not pass for a usable connection:
        // drop it, so the next access connects and sets it up again.
        try {
            m_factory->disconnect();
        } catch (const KorvexError&) {
        }
        throw;
    }
}

void cacheapi::BeginDbAccess(bool showHourglass, bool quiet)
{
    const QString name = u"cacheapi.BeginDbAccess"_s;
    trace(name, u"Start"_s);
    if (showHourglass)
        m_platform.pointer.set(Pointer::Hourglass);
    // A failed connect opens no access: the pointer comes back, the depth stays.
    auto restorePointer = qScopeGuard([&] {
        if (showHourglass)
            m_platform.pointer.set(Pointer::Default);
        trace(name, u"Ende"_s);
    });
    Connect(quiet);
    restorePointer.dismiss();
    if (m_server)
        m_server->setLockTimerEnabled(false);
    ++m_session.AccessDepth;
    trace(name, u"Ende"_s);
}

void cacheapi::EndDbAccess(bool showHourglass)
{
    const QString name = u"cacheapi.EndDbAccess"_s;
    trace(name, u"Start"_s);
    if (showHourglass)
        m_platform.pointer.set(Pointer::Default);
    // An unmatched End must not push the depth below zero, or the next Begin would
    // leave it at zero and the idle timer could close a connection in use.
    if (m_session.AccessDepth > 0)
        --m_session.AccessDepth;
    if (m_session.AccessDepth < 1 && m_server)
        m_server->setLockTimerEnabled(true);
    trace(name, u"Ende"_s);
}

void cacheapi::Disconnect()
{
    const QString name = u"cacheapi.Disconnect"_s;
    trace(name, u"Start"_s);
    m_session.AccessDepth = 0;
    if (m_server)
        m_server->setLockTimerEnabled(false);
    if (factoryConnected()) {
        try {
            m_factory->disconnect();
        } catch (const KorvexError&) {
        }
    }
    trace(name, u"Ende"_s);
}

void cacheapi::EndProgram()
{
    // A second call from a window that the first one unloads ends at once; the first
    // call's own entries stay the only ones.
    if (m_ending)
        m_platform.program.endProcess();
    m_ending = true;
    const QString name = u"cacheapi.Ende"_s;
    trace(name, u"Start ENDE"_s);
    m_platform.program.unloadAllWindows();
    trace(name, u"Ende ENDE"_s, u"es folgt end"_s);
    m_platform.program.endProcess();
    std::abort(); // endProcess does not come back; nothing may run on after the end
}

void cacheapi::Wait(qint32 hundredths, qint32& elapsedSeconds)
{
    const QString name = u"cacheapi.Wait"_s;
    trace(name, u"Start"_s);
    const double start = m_platform.clock.secondsSinceMidnight();
    const double end = start + hundredths / 100.0;
    double now = start;
    // A clock that wrapped at midnight ends the wait early.
    while (now < end && now + 0.01 > start) {
        m_platform.events.process();
        now = m_platform.clock.secondsSinceMidnight();
        // The wait of a retry series ends when the user cancels the series.
        if (m_progress && !m_progress->stillWanted())
            break;
    }
    double elapsed = now - start;
    if (elapsed < 0)
        elapsed += 86400.0; // counted across midnight
    elapsedSeconds = qRound(elapsed);
    trace(name, u"Ende"_s);
}

} // namespace korvex
