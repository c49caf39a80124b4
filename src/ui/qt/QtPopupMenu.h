#pragma once

#include "ui/PopupMenu.h"

#include <QObject>
#include <QPoint>
#include <optional>

class QMenu;

namespace korvex {

// PopupMenu over a QMenu whose actions are the items, numbered from 0 in their order.
class QtPopupMenu final : public QObject, public PopupMenu {
    Q_OBJECT
public:
    explicit QtPopupMenu(QMenu* menu);

    void popUp() override;
    // The next popUp opens at `at` (global coordinates) instead of the mouse position: for
    // a menu asked for from the keyboard, while the mouse may be anywhere.
    void openNextAt(QPoint at);

signals:
    void itemClicked(int index);

private:
    QMenu* m_menu; // owns this adapter
    std::optional<QPoint> m_nextAt;
};

} // namespace korvex
