#pragma once

#include "ui/ProgramControl.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace korvex {

// Ends the program: closes the windows from the last opened to the first, then ends
// the process at once (the settings and the trace log are written through on every
// entry, so nothing is pending).
class QtProgramControl final : public ProgramControl {
public:
    // The program's windows in the order they were opened.
    void addWindow(QWidget* window);

    void unloadAllWindows() override;
    [[noreturn]] void endProcess() override;

private:
    QList<QPointer<QWidget>> m_windows;
};

} // namespace korvex
