#include "QtProgramControl.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace korvex {

void QtProgramControl::addWindow(QWidget* window)
{
    m_windows.append(window);
}

void QtProgramControl::unloadAllWindows()
{
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it) {
        if (*it)
            (*it)->close();
    }
    // Whatever else is still open (message boxes, windows opened later).
    const QWidgetList others = QApplication::topLevelWidgets();
    for (QWidget* widget : others) {
        if (widget->isVisible())
            widget->close();
    }
}

void QtProgramControl::endProcess()
{
    // This is called from inside event handlers, often within a modal dialog's loop:
    // unwinding back to main() is not possible from there, and running global
    // destructors while the application object still lives can crash at exit.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace korvex
