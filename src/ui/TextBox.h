#pragma once

#include <QString>

namespace korvex {

// A text input box as the logic sees it. Colours are platform colour codes
// (0x8000000F button face, 0x80000005 window background).
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setSelection(int start, int length) = 0;
    // False when the box cannot take the focus (window not shown, box disabled).
    [[nodiscard]] virtual bool setFocus() = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual quint32 backColor() const = 0;
    virtual void setBackColor(quint32 color) = 0;
};

} // namespace korvex
