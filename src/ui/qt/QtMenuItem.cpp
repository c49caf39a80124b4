/*
 * Forwards caption, enabled state and check state to the QAction; once the action is destroyed,
 * reads return empty or false and writes do nothing.
 */
#include "QtMenuItem.h"

#include <QAction>

namespace korvex {

QtMenuItem::QtMenuItem(QAction* action)
    : m_action(action)
{
}

QString QtMenuItem::caption() const
{
    return m_action ? m_action->text() : QString();
}

void QtMenuItem::setCaption(const QString& caption)
{
    if (m_action)
        m_action->setText(caption);
}

bool QtMenuItem::isEnabled() const
{
    return m_action && m_action->isEnabled();
}

void QtMenuItem::setEnabled(bool enabled)
{
    if (m_action)
        m_action->setEnabled(enabled);
}

bool QtMenuItem::value() const
{
    // An unchecked or non-checkable action reads false.
    return m_action && m_action->isChecked();
}

void QtMenuItem::setValue(bool value)
{
    if (m_action)
        m_action->setChecked(value);
}

} // namespace korvex
