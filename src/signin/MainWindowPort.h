#pragma once

#include <QString>

namespace korvex {

// The main window as the sign-in dialog reaches it when opened from the login menu:
// whether it is shown, and its caption, which a new sign-on rewrites.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    virtual bool isVisible() const = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
};

} // namespace korvex
