#pragma once

#include "ui/Form.h"

namespace korvex::test {

// A window's caption and visibility; unloading only counts.
class FakeForm final : public Form {
public:
    QString caption() const override;
    void setCaption(const QString& caption) override;
    bool isVisible() const override;
    void unload() override;

    QString title;
    bool visible = false;
    int unloadCount = 0;
};

} // namespace korvex::test
