#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <array>

class QPainter;
class QPaintDevice;
class QRectF;

namespace korvex {

// Draws single-line cells of one font, left-aligned and vertically centred, text too wide
// cut with "...": exactly what QPainter::drawText(rect, AlignLeft | AlignVCenter |
// TextSingleLine, elided text) draws. A printed filter has hundreds of thousands of cells;
// that call lays every text out twice (once to elide, once to draw), so plain text that
// surely fits is drawn at its baseline instead, and only the rest takes Qt's way.
class CellPainter final {
public:
    CellPainter(const QFont& font, QPaintDevice* device);

    // The painter's font must be this one.
    void draw(QPainter& painter, const QRectF& cell, const QString& text);

private:
    // The sum of the characters' advances when every character is printable Latin-1
    // (German text), else -1: nothing is known of the text's layout then.
    qreal latin1Width(const QString& text);

    QFontMetricsF m_metrics;
    qreal m_kerningRoom = 0;
    std::array<qreal, 256> m_advances{};
};

} // namespace korvex
