#pragma once

#include "ui/TextBox.h"

#include <QObject>

class QLineEdit;

namespace korvex {

// TextBox over a QLineEdit. Reports the box's focus changes as signals, so a window can
// forward them to its GotFocus/LostFocus handlers.
class QtTextBox final : public QObject, public TextBox {
    Q_OBJECT
public:
    explicit QtTextBox(QLineEdit* edit);

    QString text() const override;
    void setText(const QString& text) override;
    void setSelection(int start, int length) override;
    bool setFocus() override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    quint32 backColor() const override;
    void setBackColor(quint32 color) override;

    QLineEdit* widget() const { return m_edit; }

    // Platform colour code (system colour or 0x00BBGGRR) as a colour of this palette.
    static QColor colorOf(quint32 code);

signals:
    void gotFocus();
    void lostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit; // owns this adapter
    quint32 m_backColor = 0x80000005;
};

} // namespace korvex
