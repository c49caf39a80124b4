/*
 * A Button whose caption, enabled state and latched value are plain public fields that the
 * overrides read and write directly, so a test can set and check them without a widget.
 */
#pragma once

#include "ui/Button.h"

#include <QString>

namespace korvex::test {

// A button with its state in public fields.
class FakeButton final : public Button {
public:
    FakeButton() = default;
    explicit FakeButton(QString initialCaption)
        : captionText(std::move(initialCaption))
    {
    }

    QString caption() const override { return captionText; }
    void setCaption(const QString& caption) override { captionText = caption; }
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override { enabled = value; }
    bool value() const override { return latched; }
    void setValue(bool value) override { latched = value; }

    QString captionText;
    bool enabled = true;
    bool latched = false;
};

} // namespace korvex::test
