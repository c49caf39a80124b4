/*
 * Adapts a QAbstractButton to Button. A QPointer lets each method cope with a deleted button,
 * which reads as no caption, disabled and value true. The value is the inverse of the checked
 * state.
 */
#include "QtButton.h"

#include <QAbstractButton>

namespace korvex {

QtButton::QtButton(QAbstractButton* button)
    : m_button(button)
{
}

QString QtButton::caption() const
{
    return m_button ? m_button->text() : QString();
}

void QtButton::setCaption(const QString& caption)
{
    if (m_button)
        m_button->setText(caption);
}

bool QtButton::isEnabled() const
{
    return m_button && m_button->isEnabled();
}

void QtButton::setEnabled(bool enabled)
{
    if (m_button)
        m_button->setEnabled(enabled);
}

bool QtButton::value() const
{
    return !m_button || !m_button->isChecked();
}

void QtButton::setValue(bool value)
{
    // setChecked emits no clicked(), so setting the value runs no click handler.
    if (m_button && m_button->isCheckable())
        m_button->setChecked(!value);
}

} // namespace korvex
