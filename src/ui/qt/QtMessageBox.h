#pragma once

#include "ui/MessageBox.h"

namespace korvex {

// QMessageBox, owned by the active window. Its button texts come from Qt's
// translation loaded by the program ("Ja", "Nein", "OK").
class QtMessageBox final : public MessageBox {
public:
    MsgAnswer show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) override;
    int choose(const QString& text, const QString& title, const QStringList& buttons, MsgIcon icon) override;
};

} // namespace korvex
