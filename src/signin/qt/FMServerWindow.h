#pragma once

// The server dialog "KORVEX Server" as a Qt window.
//
// Use in main() (the program owns the cacheapi and keeps both windows for its life):
//
//     korvex::FMServerWindow serverWindow(api);
//     korvex::FMPassWindow passWindow(api, serverWindow.logic(), &mainWindow);  // parent optional
//     serverWindow.logic().setSignInDialog(&passWindow.logic());  // Sichern clears KeinStandardserver
//     api.setDialogs(&passWindow.logic(), &serverWindow.logic());
//     passWindow.logic().setMainWindow(&mainWindowPort);          // the main window as MainWindowPort
//     programControl.addWindow(&passWindow);                      // so EndProgram closes them
//     programControl.addWindow(&serverWindow);
//
// Nothing is loaded from the server at construction: the list is filled at the dialog's
// first use (the database layer writing its boxes, or the first show). The logic's
// ServerDialogPort is what the database layer and the sign-in dialog talk to; the
// "Lock" timer (60 s) is switched only through it. Every control carries its name as
// objectName ("ctList", "BSERVERIP" ... "BWJ", "BUEdit", "BUZurück", "Lock", "HRechts").

#include "signin/FMServer.h"

#include <QDialog>

#include <memory>

class QFormLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace korvex {

class QtButton;
class QtDialogWindow;
class QtListBox;
class QtPopupMenu;
class QtTextBox;
class QtTimer;
class cacheapi;

class FMServerWindow final : public QDialog {
    Q_OBJECT
public:
    explicit FMServerWindow(cacheapi& api, QWidget* parent = nullptr);
    ~FMServerWindow() override;

    FMServer& logic() { return *m_logic; }

private:
    QLineEdit* addBox(QFormLayout* form, const QString& name, const QString& label);

    QTreeWidget* m_ctList = nullptr;
    QPushButton* m_BUEdit = nullptr;
    QPushButton* m_BUZurueck = nullptr;
    QTimer* m_Lock = nullptr;
    QMenu* m_HRechts = nullptr;

    std::unique_ptr<QtDialogWindow> m_form;
    QtListBox* m_list = nullptr;   // owned by the list widget
    QtPopupMenu* m_menu = nullptr; // owned by the menu
    QtTextBox* m_boxes[6] = {};    // owned by their line edits
    std::unique_ptr<QtButton> m_edit;
    std::unique_ptr<QtTimer> m_timer;
    std::unique_ptr<FMServer> m_logic;
};

} // namespace korvex
