/*
 * Backs a QTableView with a model that fetches rows on demand. For each cell, VirtualListModel
 * asks QtVirtualList::row, which returns a cached row or calls the request handler and caches what
 * it fills. Rows and columns are 1-based for callers and 0-based in the model. shownRows is the
 * count the view knows, and m_count is the count the logic set. While a request runs, count
 * changes, redraws and selections are held back and applied later by applyPending from a
 * zero-delay timer.
 */
#include "QtVirtualList.h"

#include "QtFocus.h"
#include "QtTextBox.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

namespace korvex {

// The view's model: rows and columns as the list has them, each cell from the row
// request.
class VirtualListModel final : public QAbstractTableModel {
public:
    explicit VirtualListModel(QtVirtualList& list, QObject* parent)
        : QAbstractTableModel(parent)
        , m_list(list)
    {
    }

    // shownRows, not m_count, so the view's row count changes only inside resize() between its
    // begin and end notifications.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shownRows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_list.m_headers.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::BackgroundRole))
            return {};
        // Model indexes start at 0 and list rows at 1: cell (0, 2) asks for row 1, column 3.
        const VirtualListRow& row = m_list.row(index.row() + 1);
        const int column = index.column() + 1;
        if (role == Qt::DisplayRole)
            return row.texts.value(column);
        // A column with no colour set returns nothing, so the view paints its own background
        // there.
        if (!row.backColors.contains(column))
            return {};
        return QtTextBox::colorOf(row.backColors.value(column));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_list.m_headers.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Grows or shrinks to count rows, then has the view ask again for what it shows.
    void resize(int count)
    {
        if (count > shownRows) {
            // Example: growing from 10 to 25 rows inserts rows 10 to 24; shrinking from 25 back to
            // 10 removes rows 10 to 24.
            beginInsertRows({}, shownRows, count - 1);
            shownRows = count;
            endInsertRows();
        } else if (count < shownRows) {
            beginRemoveRows({}, count, shownRows - 1);
            shownRows = count;
            endRemoveRows();
        }
        // The caller has already cleared the cache, so the rows that stay must be asked for again
        // too.
        refreshAll();
    }

    void refreshAll()
    {
        if (shownRows > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(shownRows - 1, columnCount() - 1));
    }

    // The list's headers grow to count columns, told to the view as they do.
    void growColumns(int count)
    {
        const int current = columnCount();
        if (count <= current)
            return;
        beginInsertColumns({}, current, count - 1);
        // The headers are resized between the begin and end calls, so the view reads the new
        // column count only after they exist.
        m_list.m_headers.resize(count);
        endInsertColumns();
    }

    int shownRows = 0;

private:
    QtVirtualList& m_list;
};

QtVirtualList::QtVirtualList(QTableView* view)
    : QObject(view)
    , m_view(view)
    , m_model(new VirtualListModel(*this, this))
{
    view->setModel(m_model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height from the font gives every row the same height, whatever it holds.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

// The view owns this adapter and is half gone when it is deleted: nothing here may
// touch it (event filters of a deleted object are dropped by Qt itself).
QtVirtualList::~QtVirtualList() = default;

void QtVirtualList::setRowRequest(RowRequest request)
{
    m_request = std::move(request);
}

double QtVirtualList::scale() const
{
    if (m_scale > 0)
        return m_scale;
    // With no scale set and a logical DPI of 144, this gives 1.5.
    return m_view ? m_view->logicalDpiX() / 96.0 : 1.0;
}

void QtVirtualList::setScale(double scale)
{
    m_scale = scale;
}

void QtVirtualList::setColumn(int column, const QString& header, int width)
{
    if (column < 1 || !m_view)
        return;
    m_model->growColumns(column);
    m_headers[column - 1] = header;
    emit m_model->headerDataChanged(Qt::Horizontal, column - 1, column - 1);
    // Never narrower than its caption, so that every header stays readable.
    const QHeaderView* headers = m_view->horizontalHeader();
    // The caption's width plus 12 pixels: a width of 100 at scale 1.5 gives 150 pixels, unless the
    // caption needs more.
    const int caption = headers->fontMetrics().horizontalAdvance(header) + 12;
    m_view->setColumnWidth(column - 1, qMax(qRound(width * scale()), caption));
}

int QtVirtualList::widthTwips() const
{
    // 15 twips per pixel at 96 dpi: a 600-pixel view at scale 1.5 is 400 * 15 = 6000 twips.
    return m_view ? qRound(m_view->width() / scale() * 15) : 0;
}

const VirtualListRow& QtVirtualList::row(int row) const
{
    static const VirtualListRow empty;
    auto found = m_rows.constFind(row);
    if (found != m_rows.cend())
        return *found;
    // During a request, a nested read of an uncached row gets the shared empty row instead of a
    // second handler call. Without a handler, every uncached row is empty.
    if (m_inRequest || !m_request)
        return empty;
    VirtualListRow filled;
    m_inRequest = true;
    // The flag is cleared before rethrowing, so an exception from the handler does not leave later
    // changes deferred for good.
    try {
        m_request(row, filled);
    } catch (...) {
        m_inRequest = false;
        throw;
    }
    m_inRequest = false;
    // The row is cached even if the handler left it empty, and stays cached until the count
    // changes or a redraw.
    return *m_rows.insert(row, filled);
}

void QtVirtualList::setRowCount(int count)
{
    m_count = qMax(0, count);
    // The cache is dropped at once, even when the resize is deferred, so rows read before the
    // apply come fresh from the handler.
    m_rows.clear();
    if (m_inRequest) {
        queueApply();
        return;
    }
    m_model->resize(m_count);
}

int QtVirtualList::rowCount() const
{
    return m_count;
}

void QtVirtualList::redraw()
{
    if (m_inRequest) {
        m_pendingRedraw = true;
        queueApply();
        return;
    }
    m_rows.clear();
    m_model->refreshAll();
}

int QtVirtualList::selectedRow() const
{
    if (!m_view || !m_view->selectionModel())
        return 0;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void QtVirtualList::setSelectedRow(int row)
{
    if (!m_view)
        return;
    if (m_inRequest) {
        m_pendingSelection = row;
        queueApply();
        return;
    }
    // 0, or any row past the shown rows, clears the selection; selectedRow() likewise returns 0
    // for no selection.
    if (row < 1 || row > m_model->shownRows) {
        m_view->clearSelection();
        return;
    }
    m_view->selectRow(row - 1);
}

bool QtVirtualList::setFocus()
{
    return takeFocus(m_view);
}

void QtVirtualList::queueApply()
{
    // Several changes held back during one request share a single timer call.
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    QTimer::singleShot(0, this, [this] { applyPending(); });
}

void QtVirtualList::applyPending()
{
    m_applyQueued = false;
    // A count change refreshes everything through resize(), so a pending redraw needs no separate
    // pass.
    if (m_model->shownRows != m_count) {
        m_rows.clear();
        m_model->resize(m_count);
    } else if (m_pendingRedraw) {
        m_rows.clear();
        m_model->refreshAll();
    }
    m_pendingRedraw = false;
    // The selection is applied last, once the rows it refers to exist in the model.
    if (m_pendingSelection >= 0) {
        const int selection = m_pendingSelection;
        m_pendingSelection = -1;
        setSelectedRow(selection);
    }
}

bool QtVirtualList::eventFilter(QObject* watched, QEvent* event)
{
    // The event type first: the viewport's destruction passes here while the view is
    // already half destroyed, and nothing of the view may be touched then.
    if (event->type() == QEvent::KeyPress && m_view && watched == m_view) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed, so the view does not act on the key itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit doubleClicked();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && m_view && watched == m_view->viewport()) {
        emit doubleClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
