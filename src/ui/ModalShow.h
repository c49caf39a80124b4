#pragma once

namespace korvex {

// Shows one dialog modally. Every show makes the dialog anew, so its load handler runs
// each time; the call returns once the dialog has been closed.
class ModalShow {
public:
    virtual ~ModalShow() = default;
    virtual void showModal() = 0;
};

} // namespace korvex
