#pragma once

#include "ui/Button.h"

#include <QPointer>

class QAbstractButton;

namespace korvex {

// Button over a QAbstractButton. A latching button is a checkable one: checked is down,
// which is the value false (editing); unchecked is up, the value true.
class QtButton final : public Button {
public:
    explicit QtButton(QAbstractButton* button);

    QString caption() const override;
    void setCaption(const QString& caption) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool value() const override;
    void setValue(bool value) override;

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace korvex
