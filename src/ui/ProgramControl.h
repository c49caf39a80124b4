#pragma once

namespace korvex {

// Ending the program: unload the open windows (last opened first), then end the process.
class ProgramControl {
public:
    virtual ~ProgramControl() = default;
    virtual void unloadAllWindows() = 0;
    // Does not return in the program. Test fakes throw to unwind to the test.
    [[noreturn]] virtual void endProcess() = 0;
};

} // namespace korvex
