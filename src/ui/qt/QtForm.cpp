/*
 * Wraps a top-level QWidget through a QPointer so calls after its destruction do nothing, and maps
 * the form's busy state onto the shared QtInputLock.
 */
#include "QtForm.h"

#include "QtInputLock.h"

namespace korvex {

QtForm::QtForm(QWidget* window)
    : m_window(window)
{
}

QString QtForm::caption() const
{
    return m_window ? m_window->windowTitle() : QString();
}

void QtForm::setCaption(const QString& caption)
{
    if (m_window)
        m_window->setWindowTitle(caption);
}

bool QtForm::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QtForm::unload()
{
    if (m_window)
        m_window->close();
}

void QtForm::setBusy(bool busy)
{
    // Keeps acquire and release paired: repeated setBusy(true) takes the lock once, and
    // setBusy(false) releases it once.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QtInputLock::acquire();
    else
        QtInputLock::release();
}

} // namespace korvex
