/*
 * Turns design coordinates in twips (15 per pixel at scale 1) into pixels. The scale is the larger
 * of the screen's DPI factor and what each caption needs to fit its width in the current font.
 */
#include "SearchWindowParts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvex {

QString shownText(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A trailing single "&" is kept; "&Kurzbezeichnung:" shows as "Kurzbezeichnung:", and
        // "A&&B" as "A&B".
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i; // "&&" shows one "&"
        shown.append(caption.at(i));
    }
    return shown;
}

TwipPlacer::TwipPlacer(QWidget* window, const QList<Caption>& captions)
    : m_window(window)
    , m_scale(window->logicalDpiX() / 96.0)
{
    const QFontMetrics metrics = window->fontMetrics();
    constexpr int Margin = 6; // pixels a caption keeps free at its end
    for (const Caption& caption : captions) {
        // A caption of 1440 twips is 96 pixels at scale 1; text 110 pixels wide needs (110 + 6) /
        // 96 ≈ 1.21.
        const double needed
            = double(metrics.horizontalAdvance(shownText(caption.text)) + Margin) / (caption.widthTwips / 15.0);
        m_scale = std::max(m_scale, needed);
    }
}

int TwipPlacer::pixels(int twips) const
{
    // Rounded to the nearest pixel: 7680 twips at scale 1.0 give 512 pixels.
    return int(std::lround(twips / 15.0 * m_scale));
}

void TwipPlacer::place(QWidget* widget, int left, int top, int width, int height) const
{
    widget->setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

QLabel* TwipPlacer::addCaption(const QString& text, int left, int top, int width, QWidget* field) const
{
    auto* label = new QLabel(text, m_window);
    label->setBuddy(field);
    // Every caption is 300 twips high, whatever its field's height.
    place(label, left, top, width, 300);
    return label;
}

} // namespace korvex
