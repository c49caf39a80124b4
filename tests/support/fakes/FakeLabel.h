#pragma once

#include "ui/Label.h"

namespace korvex::test {

// A label's caption in a public field.
class FakeLabel final : public Label {
public:
    QString caption() const override { return text; }
    void setCaption(const QString& caption) override { text = caption; }

    QString text;
};

} // namespace korvex::test
