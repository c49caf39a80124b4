/*
 * Keeps at most one override cursor pushed: later pointers replace it in place and Default pops
 * it.
 */
#include "QtMousePointer.h"

#include <QApplication>
#include <QCursor>

namespace korvex {

void QtMousePointer::set(Pointer pointer)
{
    if (pointer == Pointer::Default) {
        if (m_overridden)
            QApplication::restoreOverrideCursor();
        m_overridden = false;
        return;
    }
    // Any pointer other than Hourglass shows the arrow.
    const QCursor cursor(pointer == Pointer::Hourglass ? Qt::WaitCursor : Qt::ArrowCursor);
    if (m_overridden)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
    m_overridden = true;
}

} // namespace korvex
