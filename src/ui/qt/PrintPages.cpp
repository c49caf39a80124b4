#include "PrintPages.h"

#include "HelveticaWidths.h"
#include "WinAnsi.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString Ellipsis = u"..."_s;

// The captions' line, and where the rows begin, in lines from the page's top margin.
constexpr qreal CaptionsLine = 2;
constexpr qreal RowsLine = 3.3;

qreal advance(char16_t character, const std::array<quint16, 256>& widths)
{
    const int code = winAnsiCode(character);
    return code < 0 ? widths['0'] : widths[code];
}

} // namespace

PrintPages::PrintPages(const PrintTable& table)
    : m_table(table)
{
    const qreal rowsHeight = PageHeight - 2 * Margin - RowsLine * LineHeight;
    m_rowsPerPage = qMax(1, static_cast<int>(rowsHeight / LineHeight));
    m_pageCount = qMax(1, (table.rowCount + m_rowsPerPage - 1) / m_rowsPerPage);
    // "Code" holds up to six digits; the column is a little wider for air.
    m_codeWidth = textWidth(u"0000000000", true, FontSize);

    // The header ends with the date and time: rather than cut them off, a long header (a
    // long description, a wordy date format) is set smaller until it fits; only below 6
    // points is its end cut.
    qreal size = FontSize;
    while (size > MinimumHeaderSize && textWidth(table.header, true, size) > contentWidth())
        size -= 0.5;
    m_header = cell(Margin, Margin, contentWidth(), table.header, true, size);
}

qreal PrintPages::ruleY()
{
    return Margin + (CaptionsLine + 1.15) * LineHeight;
}

QList<PrintPages::Text> PrintPages::page(int index) const
{
    const int first = index * m_rowsPerPage + 1;
    const int last = qMin(m_table.rowCount, first + m_rowsPerPage - 1);
    QList<Text> texts;
    texts.reserve(3 + 2 * qMax(0, last - first + 1));
    texts.append(m_header);
    const qreal gap = LineHeight * 0.5;
    const qreal descriptionX = Margin + m_codeWidth;
    const qreal descriptionWidth = contentWidth() - m_codeWidth;
    const qreal captionsTop = Margin + CaptionsLine * LineHeight;
    texts.append(cell(Margin, captionsTop, m_codeWidth - gap, m_table.columns.value(0), true));
    texts.append(cell(descriptionX, captionsTop, descriptionWidth, m_table.columns.value(1), true));
    for (int row = first; row <= last; ++row) {
        const qreal top = Margin + RowsLine * LineHeight + (row - first) * LineHeight;
        texts.append(cell(Margin, top, m_codeWidth - gap, m_table.cell(row, 0), false));
        texts.append(cell(descriptionX, top, descriptionWidth, m_table.cell(row, 1), false));
    }
    return texts;
}

PrintPages::Text PrintPages::cell(qreal x, qreal top, qreal width, const QString& text, bool bold, qreal size)
{
    // Capitals centred in the line.
    const qreal baseline = top + (LineHeight + helvetica::CapHeight * size / 1000) / 2;
    return {x, baseline, size, bold, fitted(text, bold, size, width)};
}

qreal PrintPages::textWidth(QStringView text, bool bold, qreal size)
{
    const auto& widths = bold ? helvetica::BoldWidths : helvetica::RegularWidths;
    int units = 0;
    for (const QChar c : text)
        units += int(advance(c.unicode(), widths));
    return units * size / 1000;
}

QString PrintPages::fitted(const QString& text, bool bold, qreal size, qreal width)
{
    const auto& widths = bold ? helvetica::BoldWidths : helvetica::RegularWidths;
    const qreal limit = width * 1000 / size;
    // Nearly every description is too short to need measuring.
    static const int widest =
        qMax(*std::max_element(helvetica::RegularWidths.begin(), helvetica::RegularWidths.end()),
             *std::max_element(helvetica::BoldWidths.begin(), helvetica::BoldWidths.end()));
    if (text.size() * widest <= limit)
        return text;
    qreal units = 0;
    for (const QChar c : text)
        units += advance(c.unicode(), widths);
    if (units <= limit)
        return text;
    // The longest start that leaves room for the "...".
    const qreal room = limit - 3 * widths['.'];
    qreal used = 0;
    qsizetype keep = 0;
    while (keep < text.size() && used + advance(text[keep].unicode(), widths) <= room)
        used += advance(text[keep++].unicode(), widths);
    return text.left(keep) + Ellipsis;
}

} // namespace korvex
