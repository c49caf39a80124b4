#include "dbgrid.h"

#include "TextUtil.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString LineFeed = u"\n"_s;

// Keys come as texts or numbers; a null or empty one marks a row the server does not know.
bool isEmptyUid(const QVariant& uid)
{
    return uid.isNull() || uid.toString().isEmpty();
}

} // namespace

// The owner resets the counts without clearing the arrays, so the counts, not the
// array sizes, say which entries are live.
int dbgrid::liveRows() const
{
    return int(qMin<qsizetype>(qMax(rowCount, 0), m_rows.size()));
}

QString dbgrid::DatenTab(int cnt, int col) const
{
    if (cnt < 1 || cnt > liveRows())
        return {};
    return FieldOf(m_rows.at(cnt - 1), LineFeed, col + 1);
}

void dbgrid::setDatenTab(int cnt, int col, const QString& inh)
{
    if (cnt < 1 || cnt > liveRows())
        return;
    const QString& old = m_rows.at(cnt - 1);
    QString row;
    for (int i = 0; i < columnCount; ++i)
        row += (i == col ? inh : FieldOf(old, LineFeed, i + 1)) + LineFeed;
    indexRow(old, -1);
    indexRow(row, +1);
    m_rows[cnt - 1] = row;
}

QVariant dbgrid::InfoTabUid(int cnt) const
{
    if (cnt < 1 || cnt > liveRows())
        return {};
    return m_info.at(cnt - 1).uid;
}

bool dbgrid::InfoTabSw(int cnt) const
{
    if (cnt < 1 || cnt > liveRows())
        return false;
    return m_info.at(cnt - 1).sw;
}

QVariant dbgrid::DeleteTab(int cnt) const
{
    const qsizetype live = qMin<qsizetype>(qMax(deletedCount, 0), m_deleted.size());
    if (cnt < 1 || cnt > live)
        return {};
    return m_deleted.at(cnt - 1);
}

void dbgrid::DatenTabAdd(const QString& inh, bool sw, const QVariant& uid1)
{
    dropDeadRows();
    const qsizetype index = qMax(rowCount, 0);
    if (m_rows.size() <= index) {
        m_rows.resize(index + 1);
        m_info.resize(index + 1);
    }
    m_rows[index] = inh;
    m_info[index] = Info{uid1, sw};
    indexRow(inh, +1);
    if (sw)
        ++m_unsaved;
    rowCount = qint32(index + 1);
}

void dbgrid::DeleteTabAdd(int bookmark)
{
    const int live = liveRows();
    if (bookmark < 1 || bookmark > live)
        return;

    const QVariant& uid = m_info.at(bookmark - 1).uid;
    if (!isEmptyUid(uid)) {
        const qsizetype index = qMax(deletedCount, 0);
        if (m_deleted.size() <= index)
            m_deleted.resize(index + 1);
        m_deleted[index] = uid;
        deletedCount = qint32(index + 1);
    }
    indexRow(m_rows.at(bookmark - 1), -1);
    if (m_info.at(bookmark - 1).sw)
        --m_unsaved;
    m_rows.remove(bookmark - 1);
    m_info.remove(bookmark - 1);
    rowCount = live - 1;
}

void dbgrid::reset(qint16 columns)
{
    rowCount = 0;
    columnCount = columns;
    deletedCount = 0;
    allFetched = false;
    readCursor = QString();
    m_rows.clear();
    m_info.clear();
    m_deleted.clear();
    m_codes.clear();
    m_unsaved = 0;
}

bool dbgrid::holdsCode(const QString& code) const
{
    if (m_rows.size() == liveRows())
        return m_codes.value(code) > 0;
    // The owner lowered rowCount behind the table's back: only the live rows count.
    for (int row = 1; row <= liveRows(); ++row) {
        if (DatenTab(row, 0) == code)
            return true;
    }
    return false;
}

void dbgrid::dropDeadRows()
{
    const int live = liveRows();
    if (m_rows.size() == live)
        return;
    for (qsizetype i = live; i < m_rows.size(); ++i) {
        indexRow(m_rows.at(i), -1);
        if (m_info.at(i).sw)
            --m_unsaved;
    }
    m_rows.resize(live);
    m_info.resize(live);
}

void dbgrid::indexRow(const QString& row, int delta)
{
    const QString code = FieldOf(row, LineFeed, 1);
    auto it = m_codes.find(code);
    if (it == m_codes.end()) {
        if (delta > 0)
            m_codes.insert(code, delta);
        return;
    }
    *it += delta;
    if (*it <= 0)
        m_codes.erase(it);
}

} // namespace korvex
