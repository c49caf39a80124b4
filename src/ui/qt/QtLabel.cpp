/*
 * Forwards the caption to the QLabel; once it is destroyed, reads return empty and writes do
 * nothing.
 */
#include "QtLabel.h"

#include <QLabel>

namespace korvex {

QtLabel::QtLabel(QLabel* label)
    : m_label(label)
{
}

QString QtLabel::caption() const
{
    return m_label ? m_label->text() : QString();
}

void QtLabel::setCaption(const QString& caption)
{
    if (m_label)
        m_label->setText(caption);
}

} // namespace korvex
