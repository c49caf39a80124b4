#pragma once

#include "ui/DialogWindow.h"

#include <QPointer>

class QDialog;

namespace korvex {

// DialogWindow over a QDialog. A modal show runs the dialog's own event loop, which
// ends when the dialog is hidden.
class QtDialogWindow final : public DialogWindow {
public:
    explicit QtDialogWindow(QDialog* dialog);

    void showModal() override;
    void showModeless() override;
    void hide() override;
    bool isVisible() const override;

private:
    QPointer<QDialog> m_dialog;
};

} // namespace korvex
