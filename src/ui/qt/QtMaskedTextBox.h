#pragma once

#include "ui/MaskedTextBox.h"

#include <QObject>

class QLineEdit;

namespace korvex {

// MaskedTextBox over a QLineEdit: typed and set text alike pass the mask. Reports keys
// as they are pressed (Enter 13, Escape 27, Home 36, other keys by their character
// code; shift state 1 Shift, 2 Ctrl, 4 Alt) and the box losing the focus inside its
// window (not when another window becomes active, such as a dialog it opened).
class QtMaskedTextBox final : public QObject, public MaskedTextBox {
    Q_OBJECT
public:
    QtMaskedTextBox(QLineEdit* edit, const QString& mask);

    QString text() const override;
    void setText(const QString& text) override;
    bool setFocus() override;

    QLineEdit* widget() const { return m_edit; }
    const QString& mask() const { return m_mask; }

    static int keyCodeOf(int qtKey);

signals:
    void keyUp(int keyCode, int shift);
    void lostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit; // owns this adapter
    QString m_mask;
};

} // namespace korvex
