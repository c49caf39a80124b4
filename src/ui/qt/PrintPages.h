#pragma once

#include "ui/PrintPreview.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace korvex {

// The pages of a PrintTable on A4 in the PDF standard fonts Helvetica and Helvetica-Bold,
// from which both the preview draws and the PDF writer writes, so that what is shown is
// what is saved. Every page: the header line (bold, set smaller while it does not fit,
// cut below 6 points), a blank line, the bold captions with a rule under them, then the
// rows. Text too wide for its column is cut with "...". Positions are in points from the
// page's top left corner; widths come from the fonts' own metrics.
class PrintPages final {
public:
    static constexpr qreal PageWidth = 595.276;  // 210 mm
    static constexpr qreal PageHeight = 841.890; // 297 mm
    static constexpr qreal Margin = 42.520;      // 15 mm
    static constexpr qreal FontSize = 10;
    static constexpr qreal MinimumHeaderSize = 6;
    static constexpr qreal LineHeight = 13.5;
    static constexpr qreal RuleWidth = 0.5;

    // One text run: its start and baseline, size and weight.
    struct Text {
        qreal x = 0;
        qreal baseline = 0;
        qreal size = FontSize;
        bool bold = false;
        QString text;
    };

    explicit PrintPages(const PrintTable& table);

    int pageCount() const { return m_pageCount; }
    int rowsPerPage() const { return m_rowsPerPage; }
    // The texts of page `index` (from 0) in drawing order: header, captions, rows.
    QList<Text> page(int index) const;
    // The rule under the captions, from the left margin to the right one.
    static qreal ruleY();
    static qreal contentWidth() { return PageWidth - 2 * Margin; }

    // Width in points of text set in the font at `size`; a character the fonts lack
    // counts as a digit.
    static qreal textWidth(QStringView text, bool bold, qreal size);
    // The text as it fits `width`: whole, or cut with "...".
    static QString fitted(const QString& text, bool bold, qreal size, qreal width);

private:
    static Text cell(qreal x, qreal top, qreal width, const QString& text, bool bold, qreal size = FontSize);

    const PrintTable& m_table;
    int m_rowsPerPage = 1;
    int m_pageCount = 1;
    qreal m_codeWidth = 0;
    Text m_header;
};

} // namespace korvex
