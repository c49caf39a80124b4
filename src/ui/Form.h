#pragma once

#include <QString>

namespace korvex {

// A window as its own logic sees it: its caption, whether it is shown, unloading it (the
// window then runs its unload handler), and being busy.
class Form {
public:
    virtual ~Form() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual bool isVisible() const = 0;
    virtual void unload() = 0;
    // While busy the program takes no input (keys, clicks, close boxes) in any window but
    // the dialogs opened meanwhile (an error box); its windows still repaint.
    virtual void setBusy(bool busy) = 0;
};

} // namespace korvex
