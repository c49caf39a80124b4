#include "FMServer.h"

#include "db/client/DbClient.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/SettingsStore.h"
#include "db/core/TraceLog.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "protocol/ErrorNumber.h"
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

const QString EntryClass = u"KX.KassaSW"_s;
const QString AdminGroup = u"ADMIN"_s; // the permission group korvexd lets change the entries

} // namespace

FMServer::FMServer(cacheapi& api, FMServerControls controls)
    : m_api(api)
    , m_c(controls)
{
    // The form as designed: default connection data, all boxes locked, timer off.
    ConnectionData designed;
    designed.wj = u"0"_s;
    setConnection(designed);
    for (TextBox* box : {&m_c.BSERVERIP, &m_c.BPORT, &m_c.BFIRMA, &m_c.BFIL, &m_c.BNAMESPACE, &m_c.BWJ}) {
        box->setEnabled(false);
        box->setBackColor(ButtonFace);
    }
    m_c.BUEdit.setValue(true);
    m_c.Lock.setEnabled(false);
}

// The title of the dialog's questions and messages.
static QString title()
{
    return FMServer::tr("Anmeldung an Caché");
}

void FMServer::setSignInDialog(SignInDialogPort* signIn)
{
    m_signIn = signIn;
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
        const std::unique_ptr<DbResultSet> entries = m_api.factory().createResultSet(EntryClass, u"ConnStrg"_s);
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
        throw KorvexError(13, tr("Typen unverträglich"));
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
        const std::unique_ptr<DbObject> entry = m_api.factory().openObject(EntryClass, id);
        m_c.BFIRMA.setText(entry->property(u"Firma"_s).toString());
        m_c.BFIL.setText(entry->property(u"FIL"_s).toString());
        m_c.BSERVERIP.setText(entry->property(u"ip"_s).toString());
        m_c.BPORT.setText(entry->property(u"PORT"_s).toString());
        m_c.BNAMESPACE.setText(entry->property(u"NAMESPACE"_s).toString());
        m_serverObjektID = objektIdByte(entry->property(u"sys_ID"_s));
    } catch (const KorvexError& error) {
        // Boxes already set keep their texts; ServerObjektID keeps its old value.
        m_api.ShowServerError(tr("FMServer.ctList_Click Lade Verbindungsdaten"), error);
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
    settings.setValue(QString::fromUtf16(SettingsApplication), section, u"ServerObjekt"_s,
                      QString::number(m_serverObjektID));
    connection().toSettings(settings, section);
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
        const MsgAnswer answer
            = m_api.messages().show(tr("Änderungen sichern?\r\nDer Eintrag wird am Standardserver gespeichert"),
                                    title(), MsgButtons::YesNo, MsgIcon::None);
        if (answer == MsgAnswer::Yes && !saveEntryOnServer())
            return;
    } else if (m_api.session().identity.UserDisplay.isEmpty()) {
        // korvexd stores connection entries for signed-on sessions only: every client
        // finds its server through them.
        m_api.messages().show(tr("Bitte zuerst anmelden.\r\nVerbindungseinträge können erst nach der Anmeldung "
                                 "geändert werden (Menü \"Login\" im Hauptfenster)."),
                              title(), MsgButtons::Ok, MsgIcon::Information);
        m_c.BUEdit.setValue(true);
    } else if (m_api.session().identity.UserGroup != AdminGroup) {
        // ... and for administrators only.
        showNotPermitted();
        m_c.BUEdit.setValue(true);
    } else {
        const MsgAnswer answer
            = m_api.messages().show(tr("Änderungen erlauben?"), title(), MsgButtons::YesNo, MsgIcon::None);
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
    // data are kept and put back.
    const ConnectionData edited = connection();
    m_api.EndDbAccess(false);
    m_api.Disconnect();
    try {
        m_api.ReadLoginSettings(true);
        setConnection(edited);
        ScopedDbAccess access(m_api, false, false);
        const std::unique_ptr<DbObject> entry = m_api.factory().openObject(EntryClass, QString::number(m_serverObjektID));
        entry->setProperty(u"Firma"_s, edited.firma);
        entry->setProperty(u"FIL"_s, edited.filiale);
        entry->setProperty(u"ip"_s, edited.serverAddress);
        entry->setProperty(u"PORT"_s, edited.serverPort);
        entry->setProperty(u"NAMESPACE"_s, edited.nameSpace);
        entry->setProperty(u"Type"_s, qint64(0));
        entry->save();
    } catch (const KorvexError& error) {
        // The session stays on the re-read standard server.
        if (error.number() == protocol::NotPermitted)
            showNotPermitted(); // the server knows the user's group better than the client did
        else
            m_api.ShowServerError(tr("FMServer.BUEdit_Click Sichern Verbindungsdaten"), error);
        trace(u"FMServer.BUEdit_Click"_s, u"Ende mit Fehler"_s);
        return false;
    }
    m_api.Disconnect();
    // The next connection uses what the boxes show.
    m_api.TakeOverDialogValues();
    return true;
}

void FMServer::showNotPermitted()
{
    m_api.messages().show(tr("Keine Berechtigung.\r\nVerbindungseinträge dürfen nur Administratoren ändern "
                             "(Berechtigungsgruppe ADMIN)."),
                          title(), MsgButtons::Ok, MsgIcon::Information);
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

ConnectionData FMServer::connection() const
{
    return {m_c.BFIRMA.text(),     m_c.BFIL.text(),       m_c.BSERVERIP.text(),
            m_c.BPORT.text(),      m_c.BNAMESPACE.text(), m_c.BWJ.text()};
}

void FMServer::setConnection(const ConnectionData& data)
{
    m_c.BFIRMA.setText(data.firma);
    m_c.BFIL.setText(data.filiale);
    m_c.BSERVERIP.setText(data.serverAddress);
    m_c.BPORT.setText(data.serverPort);
    m_c.BNAMESPACE.setText(data.nameSpace);
    m_c.BWJ.setText(data.wj);
}

void FMServer::showModal()
{
    // The list is read at the first show. Shown by the database layer because the server
    // cannot be reached, there is nothing to read yet: the dialog opens with an empty list
    // and without an error box, and the next show tries again. A list that could not be
    // read at an earlier show is read again once a connection is up, so the user can pick
    // an entry instead of facing an empty list for the rest of the program.
    const bool connectedNow = connected();
    if (m_loaded ? (m_loadFailed && connectedNow) : (connectedNow || !m_api.isConnecting()))
        Form_Load();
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
