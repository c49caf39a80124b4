/*
 * Binds a MaskedTextBox to a QLineEdit it is a child of. The constructor caps the length at the
 * mask's positions and installs a validator that rewrites input through MaskedTextBox::masked, so
 * typing, pasting and setText all pass the same mask. An event filter on the edit turns key
 * presses into keyUp with a key code and a shift bitmask, and turns focus loss into lostFocus.
 */
#include "QtMaskedTextBox.h"

#include "QtFocus.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace korvex {

namespace {

// Lets the mask rewrite what is typed or pasted, instead of refusing it.
class MaskValidator final : public QValidator {
public:
    MaskValidator(QString mask, QObject* parent)
        : QValidator(parent)
        , m_mask(std::move(mask))
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const QString masked = MaskedTextBox::masked(m_mask, input);
        if (masked != input) {
            // Keeps the cursor inside the rewritten text: a cursor at 5 with a 3-character result
            // moves to 3.
            pos = qMin(pos, int(masked.size()));
            input = masked;
        }
        return Acceptable;
    }

private:
    QString m_mask;
};

int positions(const QString& mask)
{
    // A leading '>' is not counted: ">AAA" gives a maximum length of 3.
    return int(mask.startsWith(u'>') ? mask.size() - 1 : mask.size());
}

} // namespace

QtMaskedTextBox::QtMaskedTextBox(QLineEdit* edit, const QString& mask)
    : QObject(edit)
    , m_edit(edit)
    , m_mask(mask)
{
    edit->setMaxLength(positions(mask));
    edit->setValidator(new MaskValidator(mask, edit));
    edit->installEventFilter(this);
}

QString QtMaskedTextBox::text() const
{
    return m_edit->text();
}

void QtMaskedTextBox::setText(const QString& text)
{
    m_edit->setText(masked(m_mask, text));
}

bool QtMaskedTextBox::setFocus()
{
    return takeFocus(m_edit);
}

int QtMaskedTextBox::keyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Home:
        return 36;
    default:
        // Other printable ASCII keys keep their Qt code, which matches the character (Qt::Key_A is
        // 0x41); any other key yields 0 and no keyUp.
        return qtKey >= 0x20 && qtKey < 0x7F ? qtKey : 0;
    }
}

bool QtMaskedTextBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            // The bits combine: Ctrl+Shift gives 3.
            const int shift = (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0)
                | (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) | (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
            const int code = keyCodeOf(key->key());
            if (code != 0)
                emit keyUp(code, shift);
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                emit lostFocus();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
