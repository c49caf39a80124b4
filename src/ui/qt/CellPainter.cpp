#include "CellPainter.h"

#include <QPainter>

namespace korvex {

namespace {

// As Qt's text layout takes a position: in whole 1/64 pixels, the rest cut off.
qreal toTextUnits(qreal pixels)
{
    return int(pixels * 64) / 64.0;
}

} // namespace

CellPainter::CellPainter(const QFont& font, QPaintDevice* device)
    : m_metrics(font, device)
    // Kerning moves a pair by a fraction of a character, nearly always closer: an em of
    // room covers whatever a line's pairs add.
    , m_kerningRoom(m_metrics.height())
{
    m_advances.fill(-1);
}

qreal CellPainter::latin1Width(const QString& text)
{
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Control characters (tabs, line breaks, Qt's U+009C variant separator) are laid
        // out specially; beyond Latin-1 a glyph may come from another font.
        if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code > 0xff)
            return -1;
        qreal& advance = m_advances[code];
        if (advance < 0)
            advance = m_metrics.horizontalAdvance(c);
        width += advance;
    }
    return width;
}

void CellPainter::draw(QPainter& painter, const QRectF& cell, const QString& text)
{
    const qreal width = latin1Width(text);
    if (width < 0 || width > cell.width() - m_kerningRoom) {
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_metrics.elidedText(text, Qt::ElideRight, cell.width()));
        return;
    }
    // Where Qt's single-line layout puts the text: the line centred in the cell, its top
    // left corner in text units, the baseline its ascent below.
    const qreal top = cell.y() + (cell.height() - m_metrics.ascent() - m_metrics.descent()) / 2;
    painter.drawText(QPointF(toTextUnits(cell.x()), toTextUnits(top) + m_metrics.ascent()), text);
}

} // namespace korvex
