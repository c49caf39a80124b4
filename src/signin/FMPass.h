#pragma once

#include "db/session/DialogPorts.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

namespace korvex {

class DialogWindow;
class MainWindowPort;
class TextBox;
class cacheapi;

// The controls of the sign-in dialog that its logic drives.
struct FMPassControls {
    DialogWindow& form;
    TextBox& BPASSWORT;
    TextBox& BUSER; // hidden; kept for an older program
};

// The sign-in dialog "KORVEX Benutzeranmeldung": asks for the password, opens the server
// dialog, hands the entered values to the session and stores them, and ends the program
// on "Abbruch" or its close box. Opened from the main window's login menu it signs on
// again itself and rewrites the main window's caption.
class FMPass final : public SignInDialogPort {
    Q_DECLARE_TR_FUNCTIONS(FMPass)

public:
    FMPass(cacheapi& api, FMPassControls controls, ServerDialogPort& server);
    Q_DISABLE_COPY_MOVE(FMPass)

    // The main window once it exists; without one the dialog never signs on by itself.
    void setMainWindow(MainWindowPort* mainWindow);

    // Event handlers.
    void Form_Activate();
    void Form_GotFocus();
    void BPASSWORT_GotFocus();
    void BUSER_GotFocus();
    void BUSER_LostFocus();
    void cmdServer_Click();
    void BUSpeich_Click();
    void BuAusst_Click() override;
    // unloadMode 0: the user closed the window; that ends the program. Any other
    // reason lets the close go on.
    void Form_QueryUnload(int unloadMode);

    // SignInDialogPort
    bool KeinStandardserver() const override { return m_keinStandardserver; }
    void setKeinStandardserver(bool value) override { m_keinStandardserver = value; }
    TextBox& BPASSWORT() override;
    TextBox& BUSER() override;
    bool isVisible() const override;
    void showModal() override;
    void hide() override;

    // Shown without modality, as the main window's login menu does.
    void showModeless();

    // The main window's caption after a new sign-on: the part before the first "[",
    // of that the text up to and including its last ":" (nothing without one), then
    // " " and the user's whole display text.
    static QString signedOnCaption(const QString& caption, const QString& userDisplay);

private:
    void trace(const QString& procedure, const QString& kind, const QString& extra = {}, quint8 level = 40) const;
    void focusPassword();

    cacheapi& m_api;
    FMPassControls m_c;
    ServerDialogPort& m_server;
    MainWindowPort* m_mainWindow = nullptr;
    bool m_keinStandardserver = false;
    bool m_activating = false;
};

} // namespace korvex
