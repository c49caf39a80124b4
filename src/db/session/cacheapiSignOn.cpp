#include "cacheapi.h"

#include "DialogPorts.h"
#include "ScopedDbAccess.h"
#include "ScopedServerObject.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/core/TraceLog.h"
#include "ui/MessageBox.h"

using namespace Qt::Literals::StringLiterals;

// Sign-on: the personnel record decides, the identity is loaded, the server session
// learns company, branch and user.
namespace korvex {

namespace {

// Loaded completely before any of it reaches the session, so a step that fails
// leaves the identity of an earlier sign-on intact.
struct Identity {
    QString display;
    QString name;
    QString personnelNumber;
    QString departmentNumber;
    QString departmentName;
    QString mainDepartmentNumber;
    QString dw;
    QString group;
    QString fax;
    QString email;
};

QString text(DbObject& object, const QString& property)
{
    return object.property(property).toString();
}

QString converted(DbObject& object, const QString& property, const QString& method)
{
    return object.call(method, {object.property(property)}).toString();
}

} // namespace

bool cacheapi::SignOn()
{
    const QString name = u"cacheapi.SignOn"_s;
    trace(name, u"Start"_s);
    m_session.UserDisplay.clear();

    QString step;
    bool signedOn = false;
    try {
        PrepareSession();
        ScopedDbAccess access(*this, false, false);
        const QString firmaKey = m_session.Firma + u"||"_s;

        step = u"Anmeldung mit nicht existierendem Personalcode"_s;
        ScopedServerObject<DbObject> person(factory().openObject(
            u"KX.ParPersEdv"_s, firmaKey + ConvertText(m_session.UserCode, u"GUIKORVEX"_s)));
        const bool refused = text(*person, u"passwort"_s) != m_session.EnteredPassword
            || text(*person, u"Aktiv"_s) != u"J"_s;
        if (refused) {
            person.close();
            m_platform.messages.show(u"Passwort Falsch oder Benutzer nicht Aktiv."_s, u"Anmeldung an Caché."_s,
                                     MsgButtons::Ok, MsgIcon::Information);
            m_session.SignOnFailed = true;
            selectPasswordForRetyping();
        } else {
            Identity id;
            id.name = converted(*person, u"PNAME"_s, u"PNAMELogicalToODBC"_s);
            id.display = m_session.UserCode + u'|' + id.name;
            id.personnelNumber = text(*person, u"PNR"_s);
            const QString department = text(*person, u"ABTNR"_s);
            id.dw = text(*person, u"DW"_s);
            id.group = text(*person, u"BERGRP"_s);

            step = u"Abteilungsermittlung"_s;
            {
                ScopedServerObject<DbObject> abt(factory().openObject(u"KX.ParPersAbt"_s, firmaKey + department));
                id.departmentName = converted(*abt, u"abtbez"_s, u"ABTBEZlogicaltoodbc"_s);
                id.departmentNumber = text(*abt, u"ABTNR"_s);
                id.mainDepartmentNumber = text(*abt, u"HAbtNr"_s);
            }

            step = u"PersBasis Nummern"_s;
            {
                ScopedServerObject<DbObject> basis(
                    factory().openObject(u"KX.PersBasis"_s, firmaKey + id.personnelNumber));
                id.fax = text(*basis, u"Fax"_s);
                id.email = converted(*basis, u"email"_s, u"EMailLogicalToODBC"_s);
            }
            person.close();

            step = u"Firma Filiale Personal Setzen"_s;
            {
                ScopedServerObject<DbObject> windows(factory().newObject(u"KX.Windows"_s));
                windows->call(u"Xecute"_s, {CompanyBranchUserCommand(m_session)});
            }

            m_session.UserDisplay = id.display;
            m_session.UserName = id.name;
            m_session.PersonnelNumber = id.personnelNumber;
            m_session.DepartmentNumber = id.departmentNumber;
            m_session.DepartmentName = id.departmentName;
            m_session.MainDepartmentNumber = id.mainDepartmentNumber;
            m_session.UserDW = id.dw;
            m_session.UserGroup = id.group;
            m_session.UserFax = id.fax;
            m_session.UserEmail = id.email;
            m_session.SignOnFailed = false;
            signedOn = true;
        }
    } catch (const KorvexError& error) {
        // The next attempt shows the sign-in dialog and ignores the stored password.
        m_session.SignOnFailed = true;
        m_session.SkipStoredPassword = true;
        m_session.UserDisplay.clear();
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
        ScopedServerObject<DbResultSet> query(
            factory().createResultSet(u"KX.ParPersEdv"_s, u"UserViaPasswort"_s));
        query->execute({password, m_session.Firma, QString()});
        if (query->next())
            user = ConvertText(query->column(2).toString(), u"KORVEX"_s);
    } catch (const KorvexError&) {
        // Nothing found and any failure mean the same here: no user.
        user.clear();
    }
    trace(name, u"Ende"_s);
    return user;
}

} // namespace korvex
