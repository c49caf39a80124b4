#pragma once

#include "ui/Timer.h"

#include <QPointer>

class QTimer;

namespace korvex {

// Timer over a QTimer: enabled means running. Enabling a running timer changes nothing,
// disabling and enabling starts a full interval.
class QtTimer final : public Timer {
public:
    explicit QtTimer(QTimer* timer);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

private:
    QPointer<QTimer> m_timer;
};

} // namespace korvex
