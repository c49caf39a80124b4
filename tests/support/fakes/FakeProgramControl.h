#pragma once

#include "ui/ProgramControl.h"

#include <functional>

namespace korvex::test {

// Thrown by FakeProgramControl::endProcess(); a test that expects the program to end
// catches it (QVERIFY_THROWS_EXCEPTION(ProgramEnded, ...)).
struct ProgramEnded {};

// Counts unloads and ends; endProcess() throws ProgramEnded so the code under test
// unwinds to the test instead of returning.
class FakeProgramControl final : public ProgramControl {
public:
    void unloadAllWindows() override
    {
        ++unloadCount;
        if (onUnload)
            onUnload();
    }
    [[noreturn]] void endProcess() override
    {
        ++endCount;
        throw ProgramEnded{};
    }

    int unloadCount = 0;
    int endCount = 0;
    std::function<void()> onUnload;
};

} // namespace korvex::test
