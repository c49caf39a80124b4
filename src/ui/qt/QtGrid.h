#pragma once

#include "ui/Grid.h"

#include <QPointer>
#include <QTableView>

#include <functional>

namespace korvex {

// A QTableView as the grid of the logic. Rebinding is the model's business: the window
// that owns the model hands in what discards and re-reads its rows.
class QtGrid final : public Grid {
public:
    explicit QtGrid(QTableView* view);

    void setRebindHandler(std::function<void()> handler);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    void rebind() override;
    void refresh() override;
    bool setFocus() override;

private:
    QPointer<QTableView> m_view;
    std::function<void()> m_rebind;
};

} // namespace korvex
