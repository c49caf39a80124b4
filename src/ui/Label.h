#pragma once

#include <QString>

namespace korvex {

// A line of text the window shows and the user cannot change.
class Label {
public:
    virtual ~Label() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
};

} // namespace korvex
