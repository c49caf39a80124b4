#pragma once

namespace korvex {

// A dialog as its own logic drives it. A modal show blocks until the dialog is hidden,
// so hiding it (by a button of its own or by the database layer) returns to the caller.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;
    virtual void showModal() = 0;
    virtual void showModeless() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace korvex
