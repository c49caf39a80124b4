#pragma once

#include "ui/Form.h"

namespace korvex::test {

// A window's caption, visibility and busy state; unloading only counts.
class FakeForm final : public Form {
public:
    QString caption() const override;
    void setCaption(const QString& caption) override;
    bool isVisible() const override;
    void unload() override;
    void setBusy(bool busy) override;

    QString title;
    bool busy = false;
    bool visible = false;
    int unloadCount = 0;
};

} // namespace korvex::test
