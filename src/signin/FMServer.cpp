#include "FMServer.h"

#include "db/client/DbClient.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/SettingsStore.h"
#include "db/core/TraceLog.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/ScopedServerObject.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/DialogWindow.h"
#include "ui/ListBox.h"
#include "ui/MessageBox.h"
#include "ui/PopupMenu.h"
#include "ui/TextBox.h"
#include "ui/Timer.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

constexpr quint32 ButtonFace = 0x8000000F;
constexpr quint32 WindowBackground = 0x80000005;
constexpr quint8 NoPick = 255;

const QString SettingsApplication = u"Cache Login"_s;
const QString EntryClass = u"KX.KassaSW"_s;
const QString Title = u"Anmeldung an Caché"_s;

} // namespace

FMServer::FMServer(cacheapi& api, FMServerControls controls)
    : m_api(api)
    , m_c(controls)
{
    // The form as designed: default connection data, all boxes locked, timer off.
    const struct {
        TextBox& box;
        QString text;
    } designed[] = {
        {m_c.BSERVERIP, QString::fromUtf16(DefaultServerAddress)},
        {m_c.BPORT, u"1973"_s},
        {m_c.BFIRMA, u"1"_s},
        {m_c.BFIL, u"0"_s},
        {m_c.BNAMESPACE, u"KORVEX"_s},
        {m_c.BWJ, u"0"_s},
    };
    for (const auto& [box, text] : designed) {
        box.setText(text);
        box.setEnabled(false);
        box.setBackColor(ButtonFace);
    }
    m_c.BUEdit.setValue(true);
    m_c.Lock.setEnabled(false);
}

void FMServer::setSignInDialog(SignInDialogPort* signIn)
{
    m_signIn = signIn;
}

void FMServer::ensureLoaded()
{
    if (!m_loaded)
        Form_Load();
}

void FMServer::trace(const QString& procedure, const QString& kind, const QString& extra) const
{
    m_api.trace().write(procedure, kind, extra, 0);
}

void FMServer::Form_Load()
{
    const QString procedure = u"FMServer.Form_Load"_s;
    // Marked first: the connection use below may show this very dialog.
    m_loaded = true;
    m_loadFailed = false;
    trace(procedure, u"Start"_s);
    m_serverObjektID = NoPick;
    m_c.ctList.clear();

    try {
        ScopedDbAccess access(m_api, false, false);
        ScopedServerObject<DbResultSet> entries(m_api.factory().createResultSet(EntryClass, u"ConnStrg"_s));
        entries->execute({qint64(0), QString()});
        // The name is free text in the server's 7-bit form; the id stays as it is,
        // because the pick opens the entry by it.
        while (entries->next())
            m_c.ctList.addRow(entries->column(1).toString() + u';'
                              + ConvertText(entries->column(2).toString(), u"KORVEX"_s, false));
    } catch (const KorvexError& error) {
        // The rows added so far stay. The scopes above have closed the query and given
        // the use back, or the idle timer would never run again.
        m_loadFailed = true;
        m_api.ShowServerError(procedure, error);
        trace(procedure, u"Ende mit Fehler"_s);
        return;
    }
    trace(procedure, u"Ende"_s);
}

quint8 FMServer::objektIdByte(const QVariant& sysId)
{
    bool numeric = false;
    const double value = sysId.toString().trimmed().toDouble(&numeric);
    if (!numeric)
        throw KorvexError(13, u"Typen unverträglich"_s);
    const qint64 rounded = qRound64(value);
    if (rounded < 0 || rounded > 255)
        throw KorvexError::overflow();
    return quint8(rounded);
}

void FMServer::ctList_Click()
{
    const QString procedure = u"FMServer.ctList_Click"_s;
    trace(procedure, u"Start"_s);
    int picked = -1;
    for (int row = 0, n = m_c.ctList.rowCount(); row < n; ++row) {
        if (m_c.ctList.isRowSelected(row)) {
            picked = row;
            break;
        }
    }
    if (picked < 0) {
        trace(procedure, u"Ende"_s);
        return;
    }

    try {
        ScopedDbAccess access(m_api, false, false);
        const QString id = m_c.ctList.rowText(picked).section(u';', 0, 0);
        ScopedServerObject<DbObject> entry(m_api.factory().openObject(EntryClass, id));
        m_c.BFIRMA.setText(entry->property(u"Firma"_s).toString());
        m_c.BFIL.setText(entry->property(u"FIL"_s).toString());
        m_c.BSERVERIP.setText(entry->property(u"ip"_s).toString());
        m_c.BPORT.setText(entry->property(u"PORT"_s).toString());
        m_c.BNAMESPACE.setText(entry->property(u"NAMESPACE"_s).toString());
        m_serverObjektID = objektIdByte(entry->property(u"sys_ID"_s));
    } catch (const KorvexError& error) {
        // Boxes already set keep their texts; ServerObjektID keeps its old value.
        m_api.ShowServerError(u"FMServer.ctList_Click Lade Verbindungsdaten"_s, error);
        trace(procedure, u"Ende mit Fehler"_s);
        return;
    }
    trace(procedure, u"Ende"_s);
}

void FMServer::ctList_MouseDown(int button)
{
    const QString procedure = u"FMServer.ctList_MouseDown"_s;
    trace(procedure, u"Start"_s);
    // Only the right button opens the menu; it does not pick a row.
    if (button == 2)
        m_c.HRechts.popUp();
    trace(procedure, u"Ende"_s);
}

void FMServer::mRechts_Click(int index)
{
    const QString procedure = u"FMServer.mRechts_Click"_s;
    trace(procedure, u"Start"_s, QString::number(index));
    if (index == 0)
        Sichern();
    else
        trace(procedure, u"Programmierter Fehler Case"_s, QString::number(index));
    trace(procedure, u"Ende"_s);
}

void FMServer::Sichern()
{
    SessionState& session = m_api.session();
    if (session.LoginProfile.isEmpty())
        session.LoginProfile = u"Login"_s;
    const QString procedure = u"FMServer.Sichern"_s;
    trace(procedure, u"Start"_s);
    if (m_signIn)
        m_signIn->setKeinStandardserver(false);

    // What the boxes show is stored, picked or not; no pick stores "255".
    SettingsStore& settings = m_api.settings();
    const QString& section = session.LoginProfile;
    settings.setValue(SettingsApplication, section, u"ServerObjekt"_s, QString::number(m_serverObjektID));
    settings.setValue(SettingsApplication, section, u"Firma"_s, m_c.BFIRMA.text());
    settings.setValue(SettingsApplication, section, u"Filiale"_s, m_c.BFIL.text());
    settings.setValue(SettingsApplication, section, u"Server"_s, m_c.BSERVERIP.text());
    settings.setValue(SettingsApplication, section, u"Port"_s, m_c.BPORT.text());
    settings.setValue(SettingsApplication, section, u"Namespace"_s, m_c.BNAMESPACE.text());
    trace(procedure, u"Ende"_s);
}

void FMServer::setBoxesEditable(bool editable)
{
    for (TextBox* box : {&m_c.BPORT, &m_c.BSERVERIP, &m_c.BFIRMA, &m_c.BFIL, &m_c.BNAMESPACE}) {
        box->setEnabled(editable);
        box->setBackColor(editable ? WindowBackground : ButtonFace);
    }
}

void FMServer::BUEdit_Click()
{
    const QString procedure = u"FMServer.BUEdit_Click"_s;
    trace(procedure, u"Start"_s);
    // The click has already flipped the latch: true means the user ends editing.
    if (m_c.BUEdit.value()) {
        setBoxesEditable(false);
        const MsgAnswer answer = m_api.messages().show(
            u"Änderungen sichern?\r\nDer Eintrag wird am Standardserver gespeichert"_s, Title, MsgButtons::YesNo,
            MsgIcon::None);
        if (answer == MsgAnswer::Yes && !saveEntryOnServer())
            return;
    } else if (m_api.session().UserDisplay.isEmpty()) {
        // korvexd stores connection entries for signed-on sessions only: every client
        // finds its server through them.
        m_api.messages().show(u"Bitte zuerst anmelden.\r\nVerbindungseinträge können erst nach der Anmeldung "
                              u"geändert werden (Menü \"Login\" im Hauptfenster)."_s,
                              Title, MsgButtons::Ok, MsgIcon::Information);
        m_c.BUEdit.setValue(true);
    } else {
        const MsgAnswer answer =
            m_api.messages().show(u"Änderungen erlauben?"_s, Title, MsgButtons::YesNo, MsgIcon::None);
        if (answer == MsgAnswer::Yes)
            setBoxesEditable(true);
        else
            m_c.BUEdit.setValue(true);
    }
    trace(procedure, u"Ende"_s);
}

bool FMServer::saveEntryOnServer()
{
    // Connect to the stored standard server, which keeps the entry list, not to the
    // edited data. Re-reading the settings must not touch the edited boxes, so their
    // texts are kept and put back.
    TextBox* const boxes[] = {&m_c.BFIRMA, &m_c.BFIL, &m_c.BSERVERIP, &m_c.BPORT, &m_c.BNAMESPACE, &m_c.BWJ};
    QString edited[std::size(boxes)];
    for (std::size_t i = 0; i < std::size(boxes); ++i)
        edited[i] = boxes[i]->text();

    m_api.EndDbAccess(false);
    m_api.Disconnect();
    try {
        m_api.ReadLoginSettings(true);
        for (std::size_t i = 0; i < std::size(boxes); ++i)
            boxes[i]->setText(edited[i]);
        ScopedDbAccess access(m_api, false, false);
        ScopedServerObject<DbObject> entry(
            m_api.factory().openObject(EntryClass, QString::number(m_serverObjektID)));
        entry->setProperty(u"Firma"_s, m_c.BFIRMA.text());
        entry->setProperty(u"FIL"_s, m_c.BFIL.text());
        entry->setProperty(u"ip"_s, m_c.BSERVERIP.text());
        entry->setProperty(u"PORT"_s, m_c.BPORT.text());
        entry->setProperty(u"NAMESPACE"_s, m_c.BNAMESPACE.text());
        entry->setProperty(u"Type"_s, qint64(0));
        entry->save();
    } catch (const KorvexError& error) {
        // The session stays on the re-read standard server.
        m_api.ShowServerError(u"FMServer.BUEdit_Click Sichern Verbindungsdaten"_s, error);
        trace(u"FMServer.BUEdit_Click"_s, u"Ende mit Fehler"_s);
        return false;
    }
    m_api.Disconnect();
    // The next connection uses what the boxes show.
    m_api.TakeOverDialogValues();
    return true;
}

void FMServer::BUZurueck_Click()
{
    m_c.form.hide();
}

void FMServer::Lock_Timer()
{
    trace(u"FMServer.Lock_Timer"_s, u"Start/Ende"_s);
    m_api.Disconnect();
}

TextBox& FMServer::BFIRMA()
{
    ensureLoaded();
    return m_c.BFIRMA;
}

TextBox& FMServer::BFIL()
{
    ensureLoaded();
    return m_c.BFIL;
}

TextBox& FMServer::BSERVERIP()
{
    ensureLoaded();
    return m_c.BSERVERIP;
}

TextBox& FMServer::BPORT()
{
    ensureLoaded();
    return m_c.BPORT;
}

TextBox& FMServer::BNAMESPACE()
{
    ensureLoaded();
    return m_c.BNAMESPACE;
}

TextBox& FMServer::BWJ()
{
    ensureLoaded();
    return m_c.BWJ;
}

void FMServer::showModal()
{
    // A list that could not be read at an earlier use (the server was down, as on a first
    // start against a wrong address) is read again once a connection is up, so the user
    // can pick an entry instead of facing an empty list for the rest of the program.
    if (m_loaded && m_loadFailed && connected())
        Form_Load();
    ensureLoaded();
    m_c.form.showModal();
}

bool FMServer::connected()
{
    try {
        return m_api.factory().isConnected();
    } catch (const KorvexError&) {
        return false;
    }
}

void FMServer::hide()
{
    m_c.form.hide();
}

void FMServer::setLockTimerEnabled(bool enabled)
{
    m_c.Lock.setEnabled(enabled);
}

} // namespace korvex
