#include "FMPass.h"

#include "MainWindowPort.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/SettingsStore.h"
#include "db/core/TextUtil.h"
#include "db/core/TraceLog.h"
#include "db/session/cacheapi.h"
#include "ui/DialogWindow.h"
#include "ui/MessageBox.h"
#include "ui/MousePointer.h"
#include "ui/TextBox.h"

#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

FMPass::FMPass(cacheapi& api, FMPassControls controls, ServerDialogPort& server)
    : m_api(api)
    , m_c(controls)
    , m_server(server)
{
}

void FMPass::setMainWindow(MainWindowPort* mainWindow)
{
    m_mainWindow = mainWindow;
}

void FMPass::trace(const QString& procedure, const QString& kind, const QString& extra, quint8 level) const
{
    m_api.trace().write(procedure, kind, extra, level);
}

void FMPass::focusPassword()
{
    // The window may not be shown yet; then there is nothing to focus.
    (void)m_c.BPASSWORT.setFocus();
}

void FMPass::Form_Activate()
{
    // The message box and the server dialog below hand the activation back to this
    // window when they close; that is the same activation, not a new one.
    if (m_activating)
        return;
    const QScopedValueRollback<bool> activating(m_activating, true);

    const QString procedure = u"FMPass.Form_Activate"_s;
    trace(procedure, u"Start"_s);
    focusPassword();
    if (m_keinStandardserver) {
        m_api.messages().show(tr("Es ist kein Standardserver festgelegt!\r\n"
                                 "Bitte wählen Sie aus der Liste die Firma in der Sie arbeiten (linke Maustaste Click)"
                                 " und bestätigen Sie mit der rechten Maustaste (Eintrag als Standard) speichern."),
                              tr("Standardserver?"), MsgButtons::Ok, MsgIcon::None);
        trace(procedure, u"Kein Standardserver festgelegt"_s, {}, 50);
        cmdServer_Click();
    }
    trace(procedure, u"Ende"_s);
}

void FMPass::Form_GotFocus()
{
    focusPassword();
}

void FMPass::BPASSWORT_GotFocus()
{
    SelectAllText(m_c.BPASSWORT, true);
}

void FMPass::BUSER_GotFocus()
{
    SelectAllText(m_c.BUSER, true);
}

void FMPass::BUSER_LostFocus()
{
    // Upper case per character, as the user codes are kept ("ß" stays); without a
    // mode ConvertText does nothing else.
    m_c.BUSER.setText(ConvertText(m_c.BUSER.text(), QString(), true));
}

void FMPass::cmdServer_Click()
{
    trace(u"FMPAss.cmdServer_Click"_s, u"Start/Ende"_s);
    m_server.showModal();
}

void FMPass::BUSpeich_Click()
{
    SessionState& session = m_api.session();
    if (session.LoginProfile.isEmpty())
        session.LoginProfile = u"Login"_s;
    trace(u"FMPass.BUSpeich_Click"_s, u"Start"_s);
    m_api.pointer().set(Pointer::Hourglass);
    try {
        m_api.TakeOverDialogValues();
        // Scrambled first: a password it refuses leaves neither value written.
        const QString scrambled = ScrambleText(m_c.BPASSWORT.text());
        SettingsStore& settings = m_api.settings();
        const QString application = QString::fromUtf16(SettingsApplication);
        settings.setValue(application, session.LoginProfile, u"Name"_s, m_c.BUSER.text());
        settings.setValue(application, session.LoginProfile, u"Passwort"_s, scrambled);

        if (m_mainWindow && m_mainWindow->isVisible()) {
            // Opened from the main window's login menu: sign on anew with the new data.
            m_api.EndDbAccess(false);
            m_api.Disconnect();
            m_api.SignOn();
            m_mainWindow->setCaption(signedOnCaption(m_mainWindow->caption(), session.identity.UserDisplay));
        }
    } catch (const KorvexError& error) {
        // A password too long to store (the box limits typing, not what the database
        // layer puts there): report it and keep the dialog open for another try.
        m_api.pointer().set(Pointer::Default);
        m_api.ShowServerError(u"FMPass.BUSpeich_Click"_s, error);
        trace(u"FMPAss.BUSpeich_Click"_s, u"Ende mit Fehler"_s);
        return;
    }
    m_c.form.hide();
    m_api.pointer().set(Pointer::Default);
    trace(u"FMPAss.BUSpeich_Click"_s, u"Ende"_s, u"40"_s, 0);
}

void FMPass::BuAusst_Click()
{
    trace(u"FMPass.BuAusst_Click"_s, u"Start"_s);
    m_api.session().identity.UserDisplay.clear();
    trace(u"FMPass.BuAusst_Click"_s, u"Ende End folgt"_s, {}, 0);
    m_api.EndProgram();
}

void FMPass::Form_QueryUnload(int unloadMode)
{
    const QString procedure = u"FMPASS.Form_QueryUnload"_s;
    trace(procedure, u"Start"_s);
    if (unloadMode == 0) {
        trace(procedure, u"Programm Abbruch Ende es folgt End"_s, {}, 0);
        m_api.EndProgram();
    }
    trace(procedure, u"Ende"_s);
}

QString FMPass::signedOnCaption(const QString& caption, const QString& userDisplay)
{
    const QString beforeBracket = caption.section(u'[', 0, 0);
    const qsizetype lastColon = beforeBracket.lastIndexOf(u':');
    return beforeBracket.left(lastColon + 1) + u' ' + userDisplay;
}

TextBox& FMPass::BPASSWORT()
{
    return m_c.BPASSWORT;
}

TextBox& FMPass::BUSER()
{
    return m_c.BUSER;
}

bool FMPass::isVisible() const
{
    return m_c.form.isVisible();
}

void FMPass::showModal()
{
    m_c.form.showModal();
}

void FMPass::hide()
{
    m_c.form.hide();
}

void FMPass::showModeless()
{
    m_c.form.showModeless();
}

} // namespace korvex
