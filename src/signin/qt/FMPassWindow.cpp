/*
 * Builds the sign-in dialog's widgets, wraps them in QtDialogWindow and QtTextBox adapters and
 * hands these to FMPass, so the logic never touches Qt directly. The server window is made first
 * because FMPass takes its logic at construction; the server logic then gets a link back to
 * FMPass. Every signal and window event reaches FMPass only through m_guard, under the trace name
 * of its handler. Activation is queued to the event loop, while focus and close are forwarded at
 * once.
 */
#include "FMPassWindow.h"

#include "FMServerWindow.h"
#include "ui/qt/QtDialogWindow.h"
#include "ui/qt/QtTextBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// Caps both boxes at 20 characters and also sets the password box's minimum width.
constexpr int MaxInput = 20;

} // namespace

FMPassWindow::FMPassWindow(cacheapi& api, QWidget* parent)
    : QDialog(parent)
    , m_guard(api)
{
    setObjectName(u"FMPass"_s);
    setWindowTitle(tr("KORVEX Benutzeranmeldung"));
    // Owned by this dialog, so its modal show opens over it.
    m_serverWindow = new FMServerWindow(api, this);

    m_BPASSWORT = new QLineEdit(this);
    m_BPASSWORT->setObjectName(u"BPASSWORT"_s);
    m_BPASSWORT->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever bullet the style would draw.
    m_BPASSWORT->setStyleSheet(u"lineedit-password-character: 42"_s);
    m_BPASSWORT->setMaxLength(MaxInput);
    // About MaxInput average characters wide, so a full-length password fits in view in most
    // fonts.
    m_BPASSWORT->setMinimumWidth(m_BPASSWORT->fontMetrics().averageCharWidth() * MaxInput);
    // The buddy makes the "&P" mnemonic move the focus into the password box.
    auto* label3 = new QLabel(tr("Korvex &Passwort:"), this);
    label3->setObjectName(u"Label3"_s);
    label3->setBuddy(m_BPASSWORT);

    // Kept for an older program that reads the stored user name; never shown.
    m_BUSER = new QLineEdit(this);
    m_BUSER->setObjectName(u"BUSER"_s);
    m_BUSER->setMaxLength(MaxInput);
    m_BUSER->hide();
    auto* label5 = new QLabel(tr("für Kompatibilität mit Altprog!:"), this);
    label5->setObjectName(u"Label5"_s);
    label5->setBuddy(m_BUSER);
    label5->hide();

    auto* fields = new QGridLayout;
    fields->addWidget(label3, 0, 0);
    fields->addWidget(m_BPASSWORT, 0, 1);
    fields->addWidget(label5, 1, 0);
    fields->addWidget(m_BUSER, 1, 1);

    // Not auto-default, so Enter on a focused Server or Abbruch button still goes to the default
    // Anmelden button.
    m_cmdServer = new QPushButton(tr("&Server"), this);
    m_cmdServer->setObjectName(u"cmdServer"_s);
    m_cmdServer->setAccessibleDescription(tr("Zeigt die Liste der Server und die Verbindungsdaten"));
    m_cmdServer->setAutoDefault(false);
    m_BUSpeich = new QPushButton(tr("&Anmelden"), this);
    m_BUSpeich->setObjectName(u"BUSpeich"_s);
    m_BUSpeich->setDefault(true); // Enter in the password box signs in
    m_BUAusst = new QPushButton(tr("A&bbruch"), this);
    m_BUAusst->setObjectName(u"BUAusst"_s);
    m_BUAusst->setAccessibleDescription(tr("Beendet das Programm"));
    m_BUAusst->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdServer);
    buttons->addStretch();
    buttons->addWidget(m_BUSpeich);
    buttons->addWidget(m_BUAusst);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Tab order is password, Anmelden, Abbruch, Server; the hidden user box stays out of it.
    setTabOrder(m_BPASSWORT, m_BUSpeich);
    setTabOrder(m_BUSpeich, m_BUAusst);
    setTabOrder(m_BUAusst, m_cmdServer);

    m_form = std::make_unique<QtDialogWindow>(this);
    m_password = new QtTextBox(m_BPASSWORT);
    m_user = new QtTextBox(m_BUSER);
    // The designated initializers name each control, so a reordered FMPassControls fails to
    // compile instead of swapping boxes.
    m_logic = std::make_unique<FMPass>(api,
                                       FMPassControls{
                                           .form = *m_form,
                                           .BPASSWORT = *m_password,
                                           .BUSER = *m_user,
                                       },
                                       m_serverWindow->logic());
    // This link needs both logics to exist, so it can only be set after FMPass is made.
    m_serverWindow->logic().setSignInDialog(m_logic.get());

    FMPass* logic = m_logic.get();
    // The logic pointer is captured rather than m_logic, and each connection has this window as
    // its context, so it is dropped when the window goes.
    const auto on = [this, logic](const auto* sender, auto signal, const QString& operation, void (FMPass::*handler)()) {
        connect(sender, signal, this, m_guard.wrap(operation, [logic, handler] { (logic->*handler)(); }));
    };
    on(m_password, &QtTextBox::gotFocus, u"FMPass.BPASSWORT_GotFocus"_s, &FMPass::BPASSWORT_GotFocus);
    on(m_user, &QtTextBox::gotFocus, u"FMPass.BUSER_GotFocus"_s, &FMPass::BUSER_GotFocus);
    on(m_user, &QtTextBox::lostFocus, u"FMPass.BUSER_LostFocus"_s, &FMPass::BUSER_LostFocus);
    on(m_cmdServer, &QPushButton::clicked, u"FMPAss.cmdServer_Click"_s, &FMPass::cmdServer_Click);
    on(m_BUSpeich, &QPushButton::clicked, u"FMPass.BUSpeich_Click"_s, &FMPass::BUSpeich_Click);
    on(m_BUAusst, &QPushButton::clicked, u"FMPass.BuAusst_Click"_s, &FMPass::BuAusst_Click);
}

FMPassWindow::~FMPassWindow() = default;

// Left empty: QDialog would hide the dialog on Escape, bypassing FMPass.
void FMPassWindow::reject()
{
}

bool FMPassWindow::event(QEvent* event)
{
    // Queued: the handler may open message boxes and the server dialog, which is
    // better done from the event loop than from inside the activation event.
    if (event->type() == QEvent::WindowActivate) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call may run after the dialog was hidden, for example by Anmelden, and then
                // there is nothing to activate.
                if (isVisible())
                    m_guard.run(u"FMPass.Form_Activate"_s, [this] { m_logic->Form_Activate(); });
            },
            Qt::QueuedConnection);
    }
    // Passed on in every case, so Qt still handles the activation itself.
    return QDialog::event(event);
}

void FMPassWindow::focusInEvent(QFocusEvent* event)
{
    // Base handling first, then FMPass moves the focus into the password box.
    QDialog::focusInEvent(event);
    m_guard.run(u"FMPass.Form_GotFocus"_s, [this] { m_logic->Form_GotFocus(); });
}

void FMPassWindow::closeEvent(QCloseEvent* event)
{
    // A close the user asks for (close box, window manager) is reason 0, one by the
    // program's own code is any other reason.
    const int reason = event->spontaneous() ? 0 : 1;
    m_guard.run(u"FMPASS.Form_QueryUnload"_s, [this, reason] { m_logic->Form_QueryUnload(reason); });
    // Accepted whatever the reason: Form_QueryUnload cannot cancel the close.
    event->accept();
}

} // namespace korvex
