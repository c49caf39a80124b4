#include "QtListBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

namespace korvex {

QtListBox::QtListBox(QTreeWidget* list)
    : QObject(list)
    , m_list(list)
    , m_viewport(list->viewport())
{
    m_viewport->installEventFilter(this);
    m_list->installEventFilter(this);
}

void QtListBox::clear()
{
    m_list->clear();
}

void QtListBox::addRow(const QString& text)
{
    auto* item = new QTreeWidgetItem(m_list, {text.section(u';', 0, 0), text.section(u';', 1)});
    item->setData(0, Qt::UserRole, text);
}

int QtListBox::rowCount() const
{
    return m_list->topLevelItemCount();
}

bool QtListBox::isRowSelected(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item && item->isSelected();
}

QString QtListBox::rowText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void QtListBox::emitMenuKey()
{
    const QTreeWidgetItem* current = m_list->currentItem();
    const QRect place = current ? m_list->visualItemRect(current) : QRect();
    emit menuKey(m_list->viewport()->mapToGlobal(place.isValid() ? place.bottomLeft() : QPoint(0, 0)));
}

bool QtListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        emitMenuKey();
        return true;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // Shift+F10 asks for the context menu where there is no menu key.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            emitMenuKey();
            return true;
        }
        // Moving through the rows with the keyboard picks like a click does.
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            QMetaObject::invokeMethod(this, &QtListBox::clicked, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }
    // Compared with the pointer kept at construction: while the list is being destroyed,
    // its children still send events, and the list is no longer a scroll area to ask.
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        emit mouseDown(int(button));
        // Other buttons neither select nor click.
        return button != Qt::LeftButton;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::LeftButton)
            return true;
        // Queued, so the click handler runs after the list has taken the release.
        if (event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(this, &QtListBox::clicked, Qt::QueuedConnection);
        return false;
    }
    default:
        return false;
    }
}

} // namespace korvex
