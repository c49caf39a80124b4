#pragma once

// The server dialog "KORVEX Server" as a Qt window.
//
// The sign-in dialog makes and owns it (see FMPassWindow.h for the wiring), so it opens
// over the sign-in dialog. It can also stand alone: FMServerWindow window(api).
//
// Nothing is loaded from the server at construction: the list is filled at the dialog's
// first show. Every event reaches the logic through the window's EventGuard. The logic's
// ServerDialogPort is what the database layer and the sign-in dialog talk to; the
// "Lock" timer (60 s) is switched only through it. Every control carries its name as
// objectName ("ctList", "BSERVERIP" ... "BWJ", "BUEdit", "BUZurück", "Lock", "HRechts").

#include "db/session/EventGuard.h"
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

    EventGuard m_guard;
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
