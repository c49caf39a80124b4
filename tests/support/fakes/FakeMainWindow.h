#pragma once

#include "signin/MainWindowPort.h"

namespace korvex::test {

// The main window as the sign-in dialog sees it: visibility and caption in public fields.
class FakeMainWindow final : public MainWindowPort {
public:
    bool isVisible() const override { return visible; }
    QString caption() const override { return title; }
    void setCaption(const QString& caption) override { title = caption; }

    bool visible = false;
    QString title;
};

} // namespace korvex::test
