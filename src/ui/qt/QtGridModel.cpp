#include "QtGridModel.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

constexpr int BlockRows = 128;   // rows served from one request to the window
// While scrolling on, each pass of the event loop reads for about StepMs, then the view
// paints: a step costs a repaint and a server object of its own, so steps of a fixed
// 250 rows (some 25 ms) spent a fifth of the time around the reads. Rows come in blocks
// of thousands a call, so a step may take many: at most 5,000 made a 100,000-entry
// filter twenty steps and twenty repaints where a handful do.
constexpr int StepMs = 60;
constexpr int FirstStepRows = 250;
constexpr int MinStepRows = 50;
constexpr int MaxStepRows = 25000;

} // namespace

QtGridModel::QtGridModel(const QStringList& captions, QObject* parent)
    : QAbstractTableModel(parent)
    , m_captions(captions)
{
}

void QtGridModel::setHandlers(GridRows* rows)
{
    m_rows = rows;
}

void QtGridModel::rebind(int screenRows)
{
    beginResetModel();
    m_shown = 0;
    m_known = 0;
    m_estimate = 0;
    m_exact = true;
    m_current = -1;
    m_editRow = -1;
    m_edit.clear();
    m_readTarget = 0;
    m_pending = false;
    m_block = Block();
    endResetModel();
    if (!m_rows)
        return;
    // The first screen is read now, outside the reset: an error box it may show must
    // find the view in a consistent state.
    GridRowBuffer buffer = GridRowBuffer::ofSize(qMax(1, screenRows), columnCount());
    qint32 position = 0;
    ++m_busy;
    m_rows->ReadRows(buffer, QVariant(), 1, position);
    --m_busy;
    applyCount();
}

void QtGridModel::refresh()
{
    invalidate();
    applyCount();
}

void QtGridModel::invalidate()
{
    m_block = Block();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void QtGridModel::setApproxCount(double rows, qint32 knownRows)
{
    m_pending = true;
    m_pendingEstimate = rows;
    m_pendingKnown = qMax(knownRows, 0);
    // Counts announced while the window serves a request wait: the model's rows may
    // change only with their signals, after the request.
    if (m_busy == 0)
        applyCount();
}

// Brings the rows before the new-row line to the window's count: what it holds, and
// while the end is unknown its estimate.
void QtGridModel::applyCount()
{
    if (m_pending) {
        m_pending = false;
        // Rows the window now holds where placeholders were: the same rows, new content
        // (invalidate below tells the view).
        m_known = m_pendingKnown;
        m_estimate = m_pendingEstimate;
        m_exact = m_pendingEstimate <= double(m_pendingKnown);
        m_block = Block();
    }
    const double wanted = m_exact ? double(m_known) : std::ceil(m_estimate);
    const int target = int(qBound(double(m_known), wanted, double(std::numeric_limits<int>::max() - 1)));
    if (target > m_shown) {
        beginInsertRows(QModelIndex(), m_shown, target - 1);
        m_shown = target;
        endInsertRows();
    } else if (target < m_shown) {
        beginRemoveRows(QModelIndex(), target, m_shown - 1);
        m_shown = target;
        endRemoveRows();
    }
    invalidate();
}

const QtGridModel::Block& QtGridModel::blockFor(int row) const
{
    if (m_block.first >= 0 && row >= m_block.first && row < m_block.first + m_block.values.size())
        return m_block;
    m_block = Block();
    if (!m_rows)
        return m_block;
    const int first = qMax(0, row - BlockRows / 2);
    const int count = qMin(BlockRows, m_known - first);
    if (count <= 0)
        return m_block;
    GridRowBuffer buffer = GridRowBuffer::ofSize(count, columnCount());
    qint32 position = 0;
    auto* self = const_cast<QtGridModel*>(this);
    // Rows the window holds come from memory; no count changes are announced here.
    ++self->m_busy;
    m_rows->ReadRows(buffer, QVariant(), first + 1, position);
    --self->m_busy;
    m_block.first = first;
    m_block.values = buffer.values.mid(0, buffer.rowCount);
    m_block.unsaved = buffer.unsaved.mid(0, buffer.rowCount);
    return m_block;
}

QStringList QtGridModel::rowValues(int row) const
{
    if (row == m_editRow)
        return m_edit;
    if (row < 0 || row >= m_known || row >= m_shown)
        return QStringList(columnCount());
    const Block& block = blockFor(row);
    const int at = row - block.first;
    if (block.first < 0 || at < 0 || at >= block.values.size())
        return QStringList(columnCount());
    return block.values.at(at);
}

bool QtGridModel::isUnsaved(int row)
{
    if (row < 0 || row >= m_known)
        return false;
    const Block& block = blockFor(row);
    const int at = row - block.first;
    return block.first >= 0 && at >= 0 && at < block.unsaved.size() && block.unsaved.at(at);
}

QString QtGridModel::value(int row, int column)
{
    return rowValues(row).value(column);
}

void QtGridModel::setValue(int row, int column, const QString& value)
{
    if (row < 0 || row > m_shown || isPlaceholder(row))
        return;
    if (m_editRow != row) {
        m_edit = rowValues(row);
        m_editRow = row;
    }
    if (column >= 0 && column < m_edit.size())
        m_edit[column] = value;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool QtGridModel::commitRow(int row)
{
    if (!m_rows || row < 0 || row > m_shown || isPlaceholder(row))
        return false;
    const QStringList values = rowValues(row);
    if (values.value(0).isEmpty())
        return false; // a row without a number is no entry
    GridRowBuffer buffer = GridRowBuffer::ofRow(values);
    if (row == m_shown) {
        QVariant bookmark;
        ++m_busy;
        m_rows->AddRow(buffer, bookmark);
        --m_busy;
        const int at = qBound(0, bookmark.toInt() - 1, m_known);
        m_editRow = -1;
        m_edit.clear();
        beginInsertRows(QModelIndex(), at, at);
        ++m_shown;
        ++m_known;
        m_block = Block();
        endInsertRows();
        applyCount();
        emit rowAdded();
        return true;
    }
    ++m_busy;
    m_rows->WriteRow(buffer, row + 1);
    --m_busy;
    m_editRow = -1;
    m_edit.clear();
    applyCount();
    return true;
}

int QtGridModel::deleteRows(QList<int> rows)
{
    if (!m_rows)
        return 0;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int deleted = 0;
    for (const int row : std::as_const(rows)) {
        if (row < 0 || row >= m_known)
            continue; // the new-row line and placeholders are no rows of the window
        if (row == m_editRow) {
            m_editRow = -1;
            m_edit.clear();
        }
        beginRemoveRows(QModelIndex(), row, row);
        ++m_busy;
        m_rows->DeleteRow(row + 1);
        --m_busy;
        --m_shown;
        --m_known;
        m_block = Block();
        endRemoveRows();
        ++deleted;
    }
    applyCount();
    return deleted;
}

void QtGridModel::setCurrentRow(int row)
{
    if (row == m_current)
        return;
    // Leaving a row drops what was typed into it and not accepted.
    if (m_editRow >= 0 && m_editRow != row) {
        const int left = m_editRow;
        m_editRow = -1;
        m_edit.clear();
        if (left <= m_shown)
            emit dataChanged(index(left, 0), index(left, columnCount() - 1));
    }
    m_current = row;
}

int QtGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown + 1;
}

int QtGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant QtGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() > m_shown || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    if (isPlaceholder(row)) {
        scheduleRead(row);
        return role == Qt::DisplayRole && index.column() == 0 ? QVariant(u"…"_s) : QVariant(QString());
    }
    return rowValues(row).value(index.column());
}

QVariant QtGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
            return m_captions.at(section);
        return {};
    }
    if (section < 0 || section > m_shown)
        return {};
    auto* self = const_cast<QtGridModel*>(this);
    if (role == Qt::DisplayRole) {
        if (section == m_shown)
            return u"*"_s;
        if (isPlaceholder(section))
            return QString();
        return self->isUnsaved(section) ? u"neu"_s : QString::number(section + 1);
    }
    if (role == Qt::ToolTipRole && section < m_known && self->isUnsaved(section))
        return u"Noch nicht gespeichert"_s;
    return {};
}

Qt::ItemFlags QtGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int row = index.row();
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (isPlaceholder(row))
        return result;
    result |= Qt::ItemIsSelectable;
    bool cancel = true;
    if (m_rows)
        m_rows->BeforeEdit(index.column(), cancel);
    // Only rows the server does not hold yet take a number: a stored entry is removed and
    // added anew, never renumbered.
    if (!cancel && (row == m_shown || const_cast<QtGridModel*>(this)->isUnsaved(row)))
        result |= Qt::ItemIsEditable;
    return result;
}

bool QtGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_rows || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    const int column = index.column();
    m_refused = false;
    const QString old = rowValues(row).value(column);
    const QString typed = value.toString().trimmed();
    if (typed.isEmpty() && row == m_shown)
        return true; // nothing typed on the new-row line
    if (typed == old && row != m_shown && row != m_editRow)
        return true; // left unchanged

    setCurrentRow(row);
    const auto restore = qScopeGuard([this, outer = m_committing] { m_committing = outer; });
    m_committing = row;
    setValue(row, column, typed);
    bool cancel = false;
    ++m_busy;
    m_rows->CheckCode(column, old, cancel);
    --m_busy;
    if (cancel || typed.isEmpty()) {
        m_refused = cancel;
        m_editRow = -1;
        m_edit.clear();
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        emit editRefused(index);
        return false;
    }
    return commitRow(row);
}

void QtGridModel::scheduleRead(int row) const
{
    m_readTarget = qMax(m_readTarget, qint32(row + 1));
    if (m_readQueued)
        return;
    m_readQueued = true;
    QTimer::singleShot(0, this, [self = const_cast<QtGridModel*>(this)] { self->readStep(); });
}

// Reads on towards the wanted row, one step per pass of the event loop.
void QtGridModel::readStep()
{
    m_readQueued = false;
    if (!m_rows || m_exact || m_known >= m_readTarget) {
        emit readProgress(m_known, true);
        return;
    }
    if (m_stepRows <= 0)
        m_stepRows = FirstStepRows;
    const qint32 step = qMin<qint32>(m_readTarget, m_known + m_stepRows);
    GridRowBuffer buffer = GridRowBuffer::ofSize(1, columnCount());
    qint32 position = 0;
    const qint32 before = m_known;
    QElapsedTimer clock;
    clock.start();
    ++m_busy;
    m_rows->ReadRows(buffer, QVariant(), step, position);
    --m_busy;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    applyCount();
    if (const qint32 read = m_known - before; read >= MinStepRows) // a short step says little of the speed
        m_stepRows = int(qBound(double(MinStepRows), StepMs * read / qMax(ms, 0.001), double(MaxStepRows)));
    const bool done = m_exact || m_known >= m_readTarget || m_known == before;
    emit readProgress(m_known, done);
    if (!done) {
        m_readQueued = true;
        QTimer::singleShot(0, this, [this] { readStep(); });
    }
}

} // namespace korvex
