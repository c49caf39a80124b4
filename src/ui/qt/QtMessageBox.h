#pragma once

#include "ui/MessageBox.h"

namespace korvex {

// QMessageBox, owned by the active window. Its button texts come from Qt's
// translation loaded by the program ("Ja", "Nein", "OK"); the buttons of choose() get
// mnemonics of their own, unique within the box. A screen reader names the box by its
// title and reads its text as the box's description.
class QtMessageBox final : public MessageBox {
public:
    MsgAnswer show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) override;
    int choose(const QString& text, const QString& title, const QStringList& buttons, MsgIcon icon) override;
};

} // namespace korvex
