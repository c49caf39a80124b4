/*
 * Reports each action the menu holds at construction by its index; a point set with openNextAt
 * serves one popUp only.
 */
#include "QtPopupMenu.h"

#include <QCursor>
#include <QMenu>

namespace korvex {

QtPopupMenu::QtPopupMenu(QMenu* menu)
    : QObject(menu)
    , m_menu(menu)
{
    const QList<QAction*> items = m_menu->actions();
    for (int index = 0; index < items.size(); ++index)
        connect(items.at(index), &QAction::triggered, this, [this, index] { emit itemClicked(index); });
}

void QtPopupMenu::popUp()
{
    const QPoint at = m_nextAt.value_or(QCursor::pos());
    // Reset before exec, so later pops open at the mouse.
    m_nextAt.reset();
    m_menu->exec(at);
}

void QtPopupMenu::openNextAt(QPoint at)
{
    m_nextAt = at;
}

} // namespace korvex
