/*
 * Adapts a QLineEdit to TextBox, and almost every call goes straight to the edit. The back colour
 * is kept as the platform code and painted as the palette's Base colour. The adapter is a child of
 * the edit and filters its events to turn focus in and out into signals.
 */
#include "QtTextBox.h"

#include "QtFocus.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

QtTextBox::QtTextBox(QLineEdit* edit)
    : QObject(edit)
    , m_edit(edit)
{
    edit->installEventFilter(this);
}

QString QtTextBox::text() const
{
    return m_edit->text();
}

void QtTextBox::setText(const QString& text)
{
    m_edit->setText(text);
}

void QtTextBox::setSelection(int start, int length)
{
    m_edit->setSelection(start, length);
}

bool QtTextBox::setFocus()
{
    return takeFocus(m_edit);
}

bool QtTextBox::isEnabled() const
{
    return m_edit->isEnabled();
}

void QtTextBox::setEnabled(bool enabled)
{
    m_edit->setEnabled(enabled);
}

quint32 QtTextBox::backColor() const
{
    return m_backColor;
}

void QtTextBox::setBackColor(quint32 color)
{
    // The code is stored as given, so backColor() returns it unchanged. The default 0x80000005 is
    // painted through the 0x05 case.
    m_backColor = color;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, colorOf(color));
    m_edit->setPalette(palette);
}

QColor QtTextBox::colorOf(quint32 code)
{
    // Codes with the top bit set pick a system colour by their low byte. Other codes are
    // 0x00BBGGRR, so 0x000000FF becomes red 255, green 0, blue 0.
    if (code & 0x80000000u) {
        const QPalette system = QApplication::palette();
        switch (code & 0xFFu) {
        case 0x0F: // button face
            return system.color(QPalette::Button);
        case 0x05: // window background
            return system.color(QPalette::Base);
        default:
            return system.color(QPalette::Window);
        }
    }
    return QColor(int(code & 0xFFu), int((code >> 8) & 0xFFu), int((code >> 16) & 0xFFu));
}

bool QtTextBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            emit gotFocus();
        else if (event->type() == QEvent::FocusOut)
            emit lostFocus();
    }
    // Passing on to the base filter lets the edit still handle every focus event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
