#pragma once

// The sign-in dialog "KORVEX Benutzeranmeldung" as a Qt window.
//
// Use in main():
//
//     korvex::FMPassWindow passWindow(api, &mainWindow);  // parent optional
//     api.setDialogs(&passWindow.logic(), &passWindow.serverWindow().logic());
//     passWindow.logic().setMainWindow(&mainWindowPort);  // the main window as MainWindowPort
//     programControl.addWindow(&passWindow);
//     programControl.addWindow(&passWindow.serverWindow());
//
// It makes and owns the server dialog "KORVEX Server" (FMServerWindow) as its child, so
// that dialog opens over it, and wires the two (Sichern clears KeinStandardserver).
//
// The database layer shows it modally during sign-on (SignInDialogPort::showModal); the
// main window's login menu shows it without modality: passWindow.logic().showModeless().
// "Anmelden" signs on again by itself only while the main window is visible. Its close
// box ends the program through cacheapi::EndProgram (a close by code does not); Escape
// does nothing. Controls carry their names as objectName ("BPASSWORT", "BUSER",
// "cmdServer", "BUSpeich", "BUAusst", "Label3", "Label5"). Every event reaches the logic
// through the window's EventGuard.

#include "db/session/EventGuard.h"
#include "signin/FMPass.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace korvex {

class FMServerWindow;
class QtDialogWindow;
class QtTextBox;
class cacheapi;

class FMPassWindow final : public QDialog {
    Q_OBJECT
public:
    explicit FMPassWindow(cacheapi& api, QWidget* parent = nullptr);
    ~FMPassWindow() override;

    FMPass& logic() { return *m_logic; }
    // The server dialog, owned by this window.
    FMServerWindow& serverWindow() { return *m_serverWindow; }

    // Escape is no way out of the sign-in: only "Abbruch" or the close box end it.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    EventGuard m_guard;
    FMServerWindow* m_serverWindow = nullptr; // child of this window
    QLineEdit* m_BPASSWORT = nullptr;
    QLineEdit* m_BUSER = nullptr;
    QPushButton* m_cmdServer = nullptr;
    QPushButton* m_BUSpeich = nullptr;
    QPushButton* m_BUAusst = nullptr;

    std::unique_ptr<QtDialogWindow> m_form;
    QtTextBox* m_password = nullptr; // owned by its line edit
    QtTextBox* m_user = nullptr;     // owned by its line edit
    std::unique_ptr<FMPass> m_logic;
};

} // namespace korvex
