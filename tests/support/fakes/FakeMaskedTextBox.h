#pragma once

#include "ui/MaskedTextBox.h"

namespace korvex::test {

// A masked text box whose text passes its mask when set, as typing into the real one
// would. setFocus() counts and answers `focusable`.
class FakeMaskedTextBox final : public MaskedTextBox {
public:
    explicit FakeMaskedTextBox(QString mask = {})
        : mask(std::move(mask))
    {
    }

    QString text() const override { return textValue; }
    void setText(const QString& text) override { textValue = mask.isEmpty() ? text : masked(mask, text); }
    bool setFocus() override
    {
        ++focusCount;
        return focusable;
    }

    QString mask;
    QString textValue;
    int focusCount = 0;
    bool focusable = true;
};

} // namespace korvex::test
