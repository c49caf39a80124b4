#include "cacheapi.h"

#include "DialogPorts.h"
#include "SessionCommandLine.h"
#include "db/core/KorvexError.h"
#include "db/core/SettingsStore.h"
#include "db/core/TextUtil.h"
#include "db/core/TraceLog.h"
#include "ui/TextBox.h"

using namespace Qt::Literals::StringLiterals;

// Session preparation: where the connection data come from (command line, stored
// settings, the dialogs) and how they are handed between session and dialogs.
namespace korvex {

namespace {

// Piece 2 of ^FA(0), cut at backquotes, written back.
const QString WjCommand = u"S P0=$P(^FA(0),\"`\",2) W P0"_s;

} // namespace

cacheapi::cacheapi(SessionState& session, Platform platform)
    : m_session(session)
    , m_platform(std::move(platform))
{
}

cacheapi::~cacheapi() = default;

void cacheapi::setDialogs(SignInDialogPort* signIn, ServerDialogPort* server)
{
    m_signIn = signIn;
    m_server = server;
}

void cacheapi::trace(const QString& procedure, const QString& kind, const QString& extra) const
{
    m_platform.trace.write(procedure, kind, extra, 0);
}

QString cacheapi::CompanyBranchUserCommand(const SessionState& session)
{
    // A quote inside the user code is doubled so it stays inside the quoted value.
    QString user = session.UserCode;
    user.replace(u'"', u"\"\""_s);
    return u"S FIRMA="_s + session.Firma + u",FIL="_s + session.Filiale + u",PERSONAL=\""_s + user + u'"';
}

void cacheapi::PrepareSession()
{
    const QString name = u"cacheapi.PrepareSession"_s;
    trace(name, u"Start"_s);

    // Read once per process: after a refused sign-on the same data must not come back
    // without the user seeing the sign-in dialog.
    if (m_session.CommandLine.isEmpty() && !m_session.CommandLineRead) {
        m_session.CommandLineRead = true;
        if (m_platform.processCommandLine)
            m_session.CommandLine = m_platform.processCommandLine();
    }
    if (const std::optional<QString> profile = SessionCommandLine::loginProfile(m_session.CommandLine)) {
        m_session.LoginProfile = *profile;
        m_session.CommandLine.clear();
    }

    if (!m_session.CommandLine.isEmpty()) {
        if (const std::optional<SessionCommandLine> line = SessionCommandLine::parse(m_session.CommandLine)) {
            m_session.setConnection(line->connection);
            m_session.UserCode = line->userCode;
            m_session.EnteredPassword = line->password;
            m_session.NinthField = line->ninthField;
            m_session.CommandLine.clear();
            m_session.CommandLineUsed = true;
            fillDialogBoxes();
            trace(name, u"Ende"_s);
            return;
        }
    }

    if (m_session.CommandLineUsed) {
        // A later sign-on of a command-line start: the dialogs still hold the command
        // line's connection data; the user confirms or corrects them.
        showSignInUnlessVisible();
    } else {
        ReadLoginSettings(false);
        const bool noStandardServer = m_signIn && m_signIn->KeinStandardserver();
        const bool storedDataComplete = !noStandardServer && !m_session.UserCode.isEmpty()
            && !m_session.EnteredPassword.isEmpty() && !m_session.SkipStoredPassword && !m_session.SignOnFailed;
        if (!storedDataComplete)
            showSignInUnlessVisible();
    }
    TakeOverDialogValues();
    trace(name, u"Ende"_s);
}

void cacheapi::ReadLoginSettings(bool skipUser)
{
    const QString name = u"cacheapi.ReadLoginSettings"_s;
    trace(name, u"Start"_s);

    if (m_session.LoginProfile.isEmpty())
        m_session.LoginProfile = u"Login"_s;
    const SettingsStore& settings = m_platform.settings;
    auto stored = [&](const QString& key) {
        return settings.value(QString::fromUtf16(SettingsApplication), m_session.LoginProfile, key);
    };

    m_session.ServerObjekt = stored(u"ServerObjekt"_s);
    if (m_session.ServerObjekt.isEmpty() && m_signIn)
        m_signIn->setKeinStandardserver(true);
    m_session.setConnection(ConnectionData::fromSettings(settings, m_session.LoginProfile));
    m_session.WJ = ServerCall(WjCommand);

    if (!skipUser) {
        m_session.UserCode = stored(u"Name"_s);
        if (!m_session.SkipStoredPassword) {
            QString password;
            try {
                password = ScrambleText(stored(u"Passwort"_s));
            } catch (const KorvexError&) {
                // A damaged value longer than any password: as if none was stored.
            }
            m_session.EnteredPassword = password;
            if (m_signIn)
                m_signIn->BPASSWORT().setText(password);
            m_session.UserCode = UserViaPasswort(password);
            if (m_signIn)
                m_signIn->BUSER().setText(m_session.UserCode);
        }
    }
    fillDialogBoxes();
    trace(name, u"Ende"_s);
}

void cacheapi::fillConnectionBoxes()
{
    if (m_server)
        m_server->setConnection(m_session.connection());
}

void cacheapi::fillDialogBoxes()
{
    fillConnectionBoxes();
    if (m_signIn)
        m_signIn->BUSER().setText(m_session.UserCode);
}

void cacheapi::showSignInUnlessVisible()
{
    if (m_signIn && !m_signIn->isVisible())
        m_signIn->showModal();
}

void cacheapi::takeOverConnectionBoxes()
{
    if (!m_server)
        return;
    const int picked = m_server->ServerObjektID();
    if (picked >= 0 && picked < 255)
        m_session.ServerObjekt = QString::number(picked);
    m_session.setConnection(m_server->connection());
}

void cacheapi::TakeOverDialogValues()
{
    const QString name = u"cacheapi.TakeOverDialogValues"_s;
    trace(name, u"Start"_s);
    takeOverConnectionBoxes();
    if (m_signIn)
        m_session.EnteredPassword = m_signIn->BPASSWORT().text();
    m_session.UserCode = UserViaPasswort(m_session.EnteredPassword);
    trace(name, u"Ende"_s);
}

} // namespace korvex
