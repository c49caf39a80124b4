#include "cacheapi.h"

#include "DialogPorts.h"
#include "ScopedDbAccess.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/core/TraceLog.h"
#include "protocol/ErrorNumber.h"
#include "ui/MessageBox.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

// Sign-on: korvexd checks the password and answers the identity, the server session
// learns company, branch and user. The password is never read back from the server.
namespace korvex {

namespace {

// The identity the server's sign-on answer carries, by the names of docs/protocol.md.
UserIdentity identityOf(const QVariantMap& answer, const QString& userCode)
{
    const auto text = [&answer](const char16_t* name) { return answer.value(QString::fromUtf16(name)).toString(); };
    UserIdentity id;
    id.UserName = text(u"name");
    id.UserDisplay = userCode + u'|' + id.UserName;
    id.PersonnelNumber = text(u"personnelNumber");
    id.DepartmentNumber = text(u"departmentNumber");
    id.DepartmentName = text(u"departmentName");
    id.MainDepartmentNumber = text(u"mainDepartmentNumber");
    id.UserDW = text(u"dw");
    id.UserGroup = text(u"group");
    id.UserFax = text(u"fax");
    id.UserEmail = text(u"email");
    return id;
}

} // namespace

bool cacheapi::SignOn()
{
    const QString name = u"cacheapi.SignOn"_s;
    trace(name, u"Start"_s);
    m_session.identity.UserDisplay.clear();

    QString step;
    bool signedOn = false;
    try {
        PrepareSession();
        ScopedDbAccess access(*this, false, false);

        // The server compares the password and loads the identity in one request; it
        // answers a wrong password and an unknown code alike, with a refusal.
        step = tr("Anmeldung mit nicht existierendem Personalcode");
        // Loaded completely before any of it reaches the session, so a step that fails
        // leaves the identity of an earlier sign-on intact.
        std::optional<UserIdentity> accepted;
        try {
            const QVariantMap answer = factory().signOn(
                m_session.Firma, ConvertText(m_session.UserCode, u"GUIKORVEX"_s), m_session.EnteredPassword);
            if (answer.value(u"active"_s).toBool())
                accepted = identityOf(answer, m_session.UserCode);
        } catch (const KorvexError& error) {
            if (error.number() != protocol::SignOnRefused)
                throw;
        }
        if (!accepted) {
            m_platform.messages.show(tr("Passwort Falsch oder Benutzer nicht Aktiv."), tr("Anmeldung an Caché."),
                                     MsgButtons::Ok, MsgIcon::Information);
            m_session.SignOnFailed = true;
            selectPasswordForRetyping();
        } else {
            step = tr("Firma Filiale Personal Setzen");
            {
                const std::unique_ptr<DbObject> windows = factory().newObject(u"KX.Windows"_s);
                windows->call(u"Xecute"_s, {CompanyBranchUserCommand(m_session)});
            }

            m_session.identity = *accepted;
            m_session.SignOnFailed = false;
            signedOn = true;
        }
    } catch (const KorvexError& error) {
        // The next attempt shows the sign-in dialog and ignores the stored password.
        m_session.SignOnFailed = true;
        m_session.SkipStoredPassword = true;
        m_session.identity.UserDisplay.clear();
        signedOn = false;
        ShowServerError(u"cacheapi.user_anmeld "_s + step, error);
    }
    hideDialogs();
    trace(name, u"Ende"_s);
    return signedOn;
}

void cacheapi::selectPasswordForRetyping()
{
    // When the dialog is not shown now, it gives the box the focus when it is.
    if (m_signIn)
        SelectAllText(m_signIn->BPASSWORT(), false);
}

void cacheapi::hideDialogs()
{
    if (m_signIn)
        m_signIn->hide();
    if (m_server)
        m_server->hide();
}

QString cacheapi::UserViaPasswort(const QString& password)
{
    const QString name = u"cacheapi.UserViaPasswort"_s;
    trace(name, u"Start"_s);
    QString user;
    try {
        ScopedDbAccess access(*this, false, false);
        user = ConvertText(factory().userByPassword(m_session.Firma, password), u"KORVEX"_s);
    } catch (const KorvexError&) {
        // Nothing found and any failure mean the same here: no user.
        user.clear();
    }
    trace(name, u"Ende"_s);
    return user;
}

} // namespace korvex
