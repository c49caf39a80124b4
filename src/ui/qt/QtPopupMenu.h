#pragma once

#include "ui/PopupMenu.h"

#include <QObject>

class QMenu;

namespace korvex {

// PopupMenu over a QMenu whose actions are the items, numbered from 0 in their order.
class QtPopupMenu final : public QObject, public PopupMenu {
    Q_OBJECT
public:
    explicit QtPopupMenu(QMenu* menu);

    void popUp() override;

signals:
    void itemClicked(int index);

private:
    QMenu* m_menu; // owns this adapter
};

} // namespace korvex
