#pragma once

#include "ui/Button.h"

#include <QPointer>

class QAction;

namespace korvex {

// Button over a menu item (QAction): its text, enabled state and, for a checkable item,
// its check mark as the value.
class QtMenuItem final : public Button {
public:
    explicit QtMenuItem(QAction* action);

    QString caption() const override;
    void setCaption(const QString& caption) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool value() const override;
    void setValue(bool value) override;

private:
    QPointer<QAction> m_action;
};

} // namespace korvex
