/*
 * Drives an optional ProgressDialog through a series of connect attempts. attempt() and pause()
 * restart it with a new text, stillWanted() steps it and latches a cancel, and finish() closes it;
 * the destructor calls finish() as well. m_open records whether the dialog was started, so with a
 * null dialog stillWanted() and finish() never touch it.
 */
#include "ConnectProgress.h"

#include "SessionState.h"
#include "ui/ProgressDialog.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

ConnectProgress::ConnectProgress(ProgressDialog* dialog, const SessionState& session)
    : m_dialog(dialog)
    , m_session(session)
{
}

ConnectProgress::~ConnectProgress()
{
    finish();
}

QString ConnectProgress::target() const
{
    return m_session.ServerAddress + u':' + m_session.ServerPort;
}

QString ConnectProgress::attemptText(int number, int total)
{
    // (2, 3) gives "Versuch 2 von 3"; (2, 0) gives just "Versuch 2".
    return total > 0 ? tr("Versuch %1 von %2").arg(number).arg(total) : tr("Versuch %1").arg(number);
}

void ConnectProgress::attempt(int number, int total)
{
    if (!m_dialog)
        return;
    m_dialog->start(tr("Verbindung zu %1 … %2").arg(target(), attemptText(number, total)), 0);
    m_open = true;
}

void ConnectProgress::pause(int number, int total, const QString& reason, int seconds)
{
    if (!m_dialog)
        return;
    QString text = tr("Verbindung zu %1 … %2 ohne Erfolg").arg(target(), attemptText(number, total));
    if (!reason.isEmpty())
        text += u":\n"_s + reason;
    m_dialog->start(text + u'\n' + tr("Nächster Versuch in %1 Sekunden").arg(seconds), 0);
    m_open = true;
}

bool ConnectProgress::stillWanted()
{
    // Once cancelled, the flag is never reset and the dialog is no longer stepped, so later
    // attempts keep answering false.
    if (m_open && !m_cancelled && !m_dialog->step(0))
        m_cancelled = true;
    return !m_cancelled;
}

void ConnectProgress::finish()
{
    // Clearing m_open makes a second finish(), such as the destructor's after an explicit one, do
    // nothing.
    if (m_open)
        m_dialog->finish();
    m_open = false;
}

QString ConnectProgress::cancelledText() const
{
    return tr("Verbindungsaufbau zu %1 abgebrochen").arg(target());
}

} // namespace korvex
