#pragma once

#include <QString>

namespace korvex {

// A window as its own logic sees it: its caption, whether it is shown, and unloading it
// (the window then runs its unload handler).
class Form {
public:
    virtual ~Form() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual bool isVisible() const = 0;
    virtual void unload() = 0;
};

} // namespace korvex
