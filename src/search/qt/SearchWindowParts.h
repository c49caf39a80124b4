#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace korvex {

// A caption's text as shown: without the "&" that marks its mnemonic.
QString shownText(const QString& caption);

// Places controls from twip positions: 15 twips a pixel at 96 dpi, scaled with the
// window's logical DPI, and further where the window's font needs more room than the
// positions give its captions, so that the whole window grows alike and nothing is cut.
class TwipPlacer final {
public:
    struct Caption {
        QString text;
        int widthTwips;
    };

    TwipPlacer(QWidget* window, const QList<Caption>& captions);

    double scale() const { return m_scale; }
    int pixels(int twips) const;
    void place(QWidget* widget, int left, int top, int width, int height) const;

    // A control of the window, named (its objectName, which the tests find it by) and
    // placed.
    template <typename Control>
    Control* add(const QString& name, int left, int top, int width, int height) const
    {
        auto* control = new Control(m_window);
        control->setObjectName(name);
        place(control, left, top, width, height);
        return control;
    }
    // The caption of `field`, one text line high: the label that names it to a screen
    // reader and whose mnemonic puts the focus into it.
    QLabel* addCaption(const QString& text, int left, int top, int width, QWidget* field) const;

private:
    QWidget* m_window;
    double m_scale;
};

} // namespace korvex
