/*
 * Adapts a non-editable QComboBox to Combo; each call goes through a QPointer and returns an empty
 * value or does nothing once the box is gone.
 */
#include "QtDropDown.h"

#include <QComboBox>

namespace korvex {

QtDropDown::QtDropDown(QComboBox* box)
    : m_box(box)
{
    // Without typing, the current text can only come from an entry, which setText relies on.
    box->setEditable(false);
}

void QtDropDown::clear()
{
    if (m_box)
        m_box->clear();
}

void QtDropDown::addEntry(const QString& text)
{
    if (m_box)
        m_box->addItem(text);
}

int QtDropDown::entryCount() const
{
    return m_box ? m_box->count() : 0;
}

QString QtDropDown::entryText(int index) const
{
    return m_box ? m_box->itemText(index) : QString();
}

QVariant QtDropDown::entryData(int index) const
{
    return m_box ? m_box->itemData(index) : QVariant();
}

void QtDropDown::setEntryData(int index, const QVariant& data)
{
    if (m_box && index >= 0 && index < m_box->count())
        m_box->setItemData(index, data);
}

QString QtDropDown::text() const
{
    return m_box ? m_box->currentText() : QString();
}

void QtDropDown::setText(const QString& text)
{
    // findText gives -1 when no entry matches exactly, and index -1 clears the selection, so an
    // unknown text leaves nothing selected; with duplicates the first match wins.
    if (m_box)
        m_box->setCurrentIndex(m_box->findText(text, Qt::MatchExactly));
}

} // namespace korvex
