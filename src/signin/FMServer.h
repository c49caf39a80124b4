#pragma once

#include "db/session/DialogPorts.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

namespace korvex {

class Button;
class DialogWindow;
class KorvexError;
class ListBox;
class PopupMenu;
class SignInDialogPort;
class TextBox;
class Timer;
class cacheapi;

// The controls of the server dialog that its logic drives.
struct FMServerControls {
    DialogWindow& form;
    ListBox& ctList;
    TextBox& BSERVERIP;
    TextBox& BPORT;
    TextBox& BFIRMA;
    TextBox& BFIL;
    TextBox& BNAMESPACE;
    TextBox& BWJ;
    Button& BUEdit; // latching: true = locked, false = editing
    Timer& Lock;    // the session's idle-disconnect timer
    PopupMenu& HRechts;
};

// The server dialog "KORVEX Server": the connection entries kept on the server
// (KX.KassaSW), the pick, storing the shown data as standard server, editing an entry
// on the server, and the idle timer of the connection. The Qt window forwards its
// events to the handlers below.
class FMServer final : public ServerDialogPort {
    Q_DECLARE_TR_FUNCTIONS(FMServer)

public:
    FMServer(cacheapi& api, FMServerControls controls);
    Q_DISABLE_COPY_MOVE(FMServer)

    // Sichern tells the sign-in dialog that a standard server is now stored.
    void setSignInDialog(SignInDialogPort* signIn);

    // The list is filled at the dialog's first show, when the connection data are known.
    bool isLoaded() const { return m_loaded; }

    // Event handlers.
    void Form_Load();
    void ctList_Click();
    void ctList_MouseDown(int button); // 1 left, 2 right, 4 middle
    void mRechts_Click(int index);
    void BUEdit_Click();
    void BUZurueck_Click();
    void Lock_Timer();

    // ServerDialogPort
    ConnectionData connection() const override;
    void setConnection(const ConnectionData& data) override;
    int ServerObjektID() const override { return m_serverObjektID; }
    void showModal() override;
    void hide() override;
    void setLockTimerEnabled(bool enabled) override;

    // The entry's sys_ID as the byte the dialog keeps; throws KorvexError when it is
    // not a number (13) or lies outside 0..255 (overflow).
    static quint8 objektIdByte(const QVariant& sysId);

private:
    void Sichern();
    bool connected();
    void setBoxesEditable(bool editable);
    // Steps of "Änderungen sichern?" answered Yes; false after a reported failure.
    bool saveEntryOnServer();
    // Only administrators (permission group ADMIN) may change an entry on the server.
    void showNotPermitted();
    void trace(const QString& procedure, const QString& kind, const QString& extra = {}) const;

    cacheapi& m_api;
    FMServerControls m_c;
    SignInDialogPort* m_signIn = nullptr;
    quint8 m_serverObjektID = 255;
    bool m_loaded = false;
    bool m_loadFailed = false; // the list is incomplete; the next show tries again
};

} // namespace korvex
