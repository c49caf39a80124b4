#pragma once

#include "db/core/KorvexError.h"
#include "ui/TextBox.h"

#include <QString>

namespace korvex::test {

// A text box with its state in public fields. setFocus() counts, and answers false the
// way a box on a window that is not shown does when `focusable` is false.
class FakeTextBox final : public TextBox {
public:
    FakeTextBox() = default;
    explicit FakeTextBox(QString initial)
        : textValue(std::move(initial))
    {
    }

    QString text() const override { return textValue; }
    void setText(const QString& text) override { textValue = text; }
    void setSelection(int start, int length) override
    {
        selectionStart = start;
        selectionLength = length;
    }
    bool setFocus() override
    {
        if (!focusable)
            return false;
        ++focusCount;
        return true;
    }
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override { enabled = value; }
    quint32 backColor() const override { return color; }
    void setBackColor(quint32 value) override { color = value; }

    QString textValue;
    int selectionStart = -1;
    int selectionLength = -1;
    int focusCount = 0;
    bool focusable = true;
    bool enabled = true;
    quint32 color = 0x80000005;
};

} // namespace korvex::test
