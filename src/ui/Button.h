#pragma once

#include <QString>

namespace korvex {

// A push button; latching buttons also keep a value (true = up/locked).
class Button {
public:
    virtual ~Button() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool value() const = 0;
    virtual void setValue(bool value) = 0;
};

} // namespace korvex
