#pragma once

#include "ui/ProgramControl.h"

#include <QtGlobal>

#include <cstdlib>

namespace korvex::test {

// For the whole program in a test's process: ending the process would end the test as
// a pass, so it fails loudly instead; closing the windows is left to the test.
class NoProgramEnd final : public ProgramControl {
public:
    void unloadAllWindows() override {}
    [[noreturn]] void endProcess() override
    {
        qCritical("The program ended itself during the test.");
        std::abort();
    }
};

} // namespace korvex::test
