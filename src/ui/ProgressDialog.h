#pragma once

#include <QString>

namespace korvex {

// A progress window with an "Abbrechen" button for long work on the user-interface
// thread. It appears only when the work takes noticeably long, and each step lets pending
// window events run, so the program stays responsive.
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    // maximum 0: the amount of work is not known yet (a busy indicator).
    virtual void start(const QString& label, int maximum) = 0;
    // False once the user has cancelled.
    virtual bool step(int value) = 0;
    virtual void finish() = 0;
};

} // namespace korvex
