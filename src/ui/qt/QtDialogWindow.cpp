/*
 * Forwards each call to a QDialog held through a QPointer, so calls after the dialog is destroyed
 * do nothing.
 */
#include "QtDialogWindow.h"

#include <QDialog>

namespace korvex {

QtDialogWindow::QtDialogWindow(QDialog* dialog)
    : m_dialog(dialog)
{
}

void QtDialogWindow::showModal()
{
    if (m_dialog)
        m_dialog->exec();
}

void QtDialogWindow::showModeless()
{
    if (!m_dialog)
        return;
    // Showing a dialog that is already visible changes nothing, so raise and activateWindow bring
    // it to the front.
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void QtDialogWindow::hide()
{
    if (m_dialog)
        m_dialog->hide();
}

bool QtDialogWindow::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

} // namespace korvex
