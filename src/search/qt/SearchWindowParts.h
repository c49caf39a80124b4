#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace korvex {

// Places controls from twip positions: 15 twips a pixel at 96 dpi, scaled with the
// window's logical DPI, and further where the window's font needs more room than the
// positions give its captions, so that the whole window grows alike and nothing is cut.
class TwipPlacer final {
public:
    struct Caption {
        QString text;
        int widthTwips;
    };

    TwipPlacer(const QWidget* window, const QList<Caption>& captions);

    double scale() const { return m_scale; }
    int pixels(int twips) const;
    void place(QWidget* widget, int left, int top, int width, int height) const;

private:
    double m_scale;
};

} // namespace korvex
