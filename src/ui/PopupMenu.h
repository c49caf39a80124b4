#pragma once

namespace korvex {

// A context menu. popUp() shows it at the mouse position and returns when it closes;
// a chosen item arrives, while it is open, as the owner's click handler with the item's index.
class PopupMenu {
public:
    virtual ~PopupMenu() = default;
    virtual void popUp() = 0;
};

} // namespace korvex
