#include "PrintPageView.h"

#include <QAccessibleWidget>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

constexpr int Border = 12;

// A screen reader meets the page as a picture (with the name and description the dialog
// gives it), not as a plain widget it could say nothing of.
QAccessibleInterface* accessiblePage(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<PrintPageView*>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    return nullptr;
}

} // namespace

PrintPageView::PrintPageView(const PrintPages& pages, QWidget* parent)
    : QWidget(parent)
    , m_pages(pages)
{
    static const bool accessibleAsPicture = (QAccessible::installFactory(&accessiblePage), true);
    Q_UNUSED(accessibleAsPicture);
    setObjectName(u"Seitenansicht"_s);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(300, 400);
    showPage(0);
}

void PrintPageView::showPage(int index)
{
    m_page = qBound(0, index, m_pages.pageCount() - 1);
    m_texts = m_pages.page(m_page);
    update();
}

void PrintPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // The whole page, as large as the widget allows.
    const QRectF room = QRectF(rect()).adjusted(Border, Border, -Border, -Border);
    const qreal scale = qMin(room.width() / PrintPages::PageWidth, room.height() / PrintPages::PageHeight);
    const QSizeF size(PrintPages::PageWidth * scale, PrintPages::PageHeight * scale);
    const QRectF sheet(room.center() - QPointF(size.width(), size.height()) / 2, size);
    painter.fillRect(sheet, Qt::white);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(sheet.adjusted(-2, -2, 2, 2));
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(sheet.topLeft());
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, PrintPages::RuleWidth));
    painter.drawLine(QPointF(PrintPages::Margin, PrintPages::ruleY()),
                     QPointF(PrintPages::PageWidth - PrintPages::Margin, PrintPages::ruleY()));
    // Sizes in page points: a font's point size counts in device pixels at the widget's
    // resolution before the painter's scale applies.
    QFont font(u"Helvetica"_s);
    font.setStyleHint(QFont::SansSerif);
    for (const PrintPages::Text& text : std::as_const(m_texts)) {
        font.setBold(text.bold);
        font.setPointSizeF(text.size * 72 / logicalDpiY());
        painter.setFont(font);
        painter.drawText(QPointF(text.x, text.baseline), text.text);
    }
}

} // namespace korvex
