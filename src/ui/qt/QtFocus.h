#pragma once

#include <QWidget>

namespace korvex {

// Gives `widget` the focus when it can take it: shown and enabled. False otherwise (a
// window not shown yet, a disabled control); the callers of setFocus decide whether
// that matters.
inline bool takeFocus(QWidget* widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace korvex
