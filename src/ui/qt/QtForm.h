#pragma once

#include "ui/Form.h"

#include <QPointer>
#include <QWidget>

namespace korvex {

// A top-level widget as its logic sees it; unloading closes it, which runs its close event.
class QtForm final : public Form {
public:
    explicit QtForm(QWidget* window);

    QString caption() const override;
    void setCaption(const QString& caption) override;
    bool isVisible() const override;
    void unload() override;
    void setBusy(bool busy) override;

private:
    QPointer<QWidget> m_window;
    bool m_busy = false;
};

} // namespace korvex
