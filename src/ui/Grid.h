#pragma once

namespace korvex {

// The data grid as the main window's logic drives it. The grid holds no rows of its
// own: it asks its window for them (rebind discards what it has read).
class Grid {
public:
    virtual ~Grid() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Discards the rows read so far and reads them again from the window.
    virtual void rebind() = 0;
    virtual void refresh() = 0;
    // False when the grid cannot take the focus (window not shown, grid disabled).
    [[nodiscard]] virtual bool setFocus() = 0;
};

} // namespace korvex
