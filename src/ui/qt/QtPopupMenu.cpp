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
    m_menu->exec(QCursor::pos());
}

} // namespace korvex
