/*
 * Builds the Qt widgets of the server dialog, wraps each in its ui adapter, and hands the adapters
 * to the FMServer logic, which then drives the dialog through them. The constructor works in a
 * fixed order: widgets, then adapters, then FMServer, then signal connections. That order matters
 * because FMServerControls holds references to the adapters, and the connections capture the logic
 * object. Each connection reaches the logic through the EventGuard in m_guard. Signals without
 * arguments use wrap; signals that carry a value use run inside a lambda that captures it.
 */
#include "FMServerWindow.h"

#include "ui/qt/QtButton.h"
#include "ui/qt/QtDialogWindow.h"
#include "ui/qt/QtListBox.h"
#include "ui/qt/QtPopupMenu.h"
#include "ui/qt/QtTextBox.h"
#include "ui/qt/QtTimer.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

// m_guard is built from the api before the body runs, so it exists when the lambdas below capture
// its address.
FMServerWindow::FMServerWindow(cacheapi& api, QWidget* parent)
    : QDialog(parent)
    , m_guard(api)
{
    setObjectName(u"FMServer"_s);
    setWindowTitle(tr("KORVEX Server"));

    // The frame's title names the list; its mnemonic puts the focus into it.
    auto* listFrame = new QGroupBox(tr("&Mögliche Server"), this);
    m_ctList = new QTreeWidget(listFrame);
    m_ctList->setObjectName(u"ctList"_s);
    m_ctList->setAccessibleName(tr("Mögliche Server"));
    m_ctList->setAccessibleDescription(
        tr("Pfeiltasten wählen einen Server; die Kontextmenütaste (Umschalt+F10) speichert ihn als Standard"));
    // Two columns, Nr and Name; the adapter splits each row text of the form "<Nr>;<Name>" across
    // them.
    m_ctList->setColumnCount(2);
    m_ctList->setHeaderLabels({tr("Nr"), tr("Name")});
    m_ctList->setRootIsDecorated(false);
    m_ctList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ctList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The Nr column is sized to fit its widest number.
    m_ctList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    (new QVBoxLayout(listFrame))->addWidget(m_ctList);

    auto* boxes = new QFormLayout;
    QLineEdit* serverIp = addBox(boxes, u"BSERVERIP"_s, tr("&ServerIP:"));
    QLineEdit* port = addBox(boxes, u"BPORT"_s, tr("&Port:"));
    QLineEdit* firma = addBox(boxes, u"BFIRMA"_s, tr("&Firma:"));
    QLineEdit* fil = addBox(boxes, u"BFIL"_s, tr("Fi&liale:"));
    QLineEdit* nspace = addBox(boxes, u"BNAMESPACE"_s, tr("&Namespace:"));
    QLineEdit* wj = addBox(boxes, u"BWJ"_s, tr("&WJ:"));
    wj->setAccessibleDescription(tr("Wirtschaftsjahr"));

    m_BUEdit = new QPushButton(tr("&Ändern"), this);
    m_BUEdit->setObjectName(u"BUEdit"_s);
    m_BUEdit->setAccessibleDescription(
        tr("Gibt die Verbindungsdaten zum Ändern frei; gedrückt speichert ein zweites Drücken sie"));
    // Auto-default is off so that pressing Enter in one of the line edits does not press this
    // button.
    m_BUEdit->setCheckable(true); // latching: down while the boxes are open for editing
    m_BUEdit->setAutoDefault(false);
    m_BUZurueck = new QPushButton(tr("&Zurück"), this);
    m_BUZurueck->setObjectName(u"BUZurück"_s);
    m_BUZurueck->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_BUEdit);
    buttons->addWidget(m_BUZurueck);

    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 makes the list take any extra height, while the boxes and buttons keep
    // their own.
    layout->addWidget(listFrame, 1);
    layout->addLayout(boxes);
    layout->addLayout(buttons);

    m_Lock = new QTimer(this);
    m_Lock->setObjectName(u"Lock"_s);
    // 60000 ms is 60 s. The timer is not started here; the logic switches it through QtTimer.
    m_Lock->setInterval(60000);

    m_HRechts = new QMenu(this);
    m_HRechts->setObjectName(u"HRechts"_s);
    m_HRechts->addAction(tr("&Eintrag als Standard"))->setObjectName(u"mRechts"_s);

    m_form = std::make_unique<QtDialogWindow>(this);
    m_list = new QtListBox(m_ctList);
    m_menu = new QtPopupMenu(m_HRechts);
    // This order must match the m_boxes indexes used in the FMServerControls initializer below,
    // from BSERVERIP at 0 to BWJ at 5.
    QLineEdit* const edits[] = {serverIp, port, firma, fil, nspace, wj};
    for (int i = 0; i < 6; ++i)
        m_boxes[i] = new QtTextBox(edits[i]);
    m_edit = std::make_unique<QtButton>(m_BUEdit);
    m_timer = std::make_unique<QtTimer>(m_Lock);
    m_logic = std::make_unique<FMServer>(api, FMServerControls{
                                                  .form = *m_form,
                                                  .ctList = *m_list,
                                                  .BSERVERIP = *m_boxes[0],
                                                  .BPORT = *m_boxes[1],
                                                  .BFIRMA = *m_boxes[2],
                                                  .BFIL = *m_boxes[3],
                                                  .BNAMESPACE = *m_boxes[4],
                                                  .BWJ = *m_boxes[5],
                                                  .BUEdit = *m_edit,
                                                  .Lock = *m_timer,
                                                  .HRechts = *m_menu,
                                              });

    // The lambdas capture these two pointers rather than the window itself.
    FMServer* logic = m_logic.get();
    const EventGuard* guard = &m_guard;
    connect(m_list, &QtListBox::clicked, this,
            guard->wrap(u"FMServer.ctList_Click"_s, [logic] { logic->ctList_Click(); }));
    // mouseDown carries the mouse button, so the call is made through run inside a lambda that
    // captures it.
    connect(m_list, &QtListBox::mouseDown, this, [guard, logic](int button) {
        guard->run(u"FMServer.ctList_MouseDown"_s, [logic, button] { logic->ctList_MouseDown(button); });
    });
    // The context-menu key opens the menu a right click opens, at the current row.
    connect(m_list, &QtListBox::menuKey, this, [guard, logic, menu = m_menu](QPoint at) {
        // Sets where the menu appears before the logic's handler runs, since that handler may pop
        // the menu up.
        menu->openNextAt(at);
        guard->run(u"FMServer.ctList_MouseDown"_s, [logic] { logic->ctList_MouseDown(2); });
    });
    // index is the menu item that was chosen, as PopupMenu hands it to the owner's click handler.
    connect(m_menu, &QtPopupMenu::itemClicked, this, [guard, logic](int index) {
        guard->run(u"FMServer.mRechts_Click"_s, [logic, index] { logic->mRechts_Click(index); });
    });
    connect(m_BUEdit, &QPushButton::clicked, this,
            guard->wrap(u"FMServer.BUEdit_Click"_s, [logic] { logic->BUEdit_Click(); }));
    connect(m_BUZurueck, &QPushButton::clicked, this,
            guard->wrap(u"FMServer.BUZurueck_Click"_s, [logic] { logic->BUZurueck_Click(); }));
    // Each timeout calls Lock_Timer for as long as the logic keeps the timer enabled.
    connect(m_Lock, &QTimer::timeout, this, guard->wrap(u"FMServer.Lock_Timer"_s, [logic] { logic->Lock_Timer(); }));
}

// Defined here, where the adapter and FMServer types are complete, because the header only
// forward-declares the types its unique_ptr members hold.
FMServerWindow::~FMServerWindow() = default;

// QFormLayout turns the label into a QLabel buddied to the edit, so the label's & mnemonic moves
// the focus into the edit.
QLineEdit* FMServerWindow::addBox(QFormLayout* form, const QString& name, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
}

} // namespace korvex
