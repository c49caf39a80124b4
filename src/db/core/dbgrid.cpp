/*
 * Keeps each row as one packed text whose tag carries the new-row flag and where the row's key
 * comes from, with keys that are not the row's own text in a side list and the keys of deleted
 * rows in another. The owner writes rowCount and deletedCount directly, so every access clamps
 * them against the stored arrays, and appends first drop or fill entries to match. Codes in column
 * 0 are indexed lazily: m_indexed counts the leading rows in the index, and every step that
 * inserts, removes or shifts rows first calls indexRows().
 */
#include "dbgrid.h"

#include "TextUtil.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString LineFeed = u"\n"_s;

// Keys come as texts or numbers; a null or empty one marks a row the server does not know.
bool isEmptyUid(const QVariant& uid)
{
    // A numeric key such as 0 reads as "0" and counts as known; only null or an empty text does
    // not.
    return uid.isNull() || uid.toString().isEmpty();
}

// Whether `key` is the row's own key: its field 3, a line feed and its field 1.
bool isOwnKey(QStringView row, QStringView key)
{
    const QStringView position = FieldView(row, u'\n', 3);
    const QStringView number = FieldView(row, u'\n', 1);
    // e.g. row "123\nX\nP7\n" has position "P7" and number "123", so its own key is "P7\n123": 2 +
    // 1 + 3 = 6 characters.
    return key.size() == position.size() + 1 + number.size() && key.startsWith(position)
        && key.at(position.size()) == u'\n' && key.endsWith(number);
}

} // namespace

// The owner resets the counts without clearing the arrays, so the counts, not the
// array sizes, say which entries are live.
int dbgrid::liveRows() const
{
    // e.g. rowCount 5 with three stored rows gives 3; a negative count gives 0.
    return int(qMin<qsizetype>(qMax(rowCount, 0), m_rows.size()));
}

QString dbgrid::DatenTab(int cnt, int col) const
{
    if (cnt < 1 || cnt > liveRows())
        return {};
    // Columns count from 0, PackedTexts fields from 1.
    return m_texts.field(m_rows.at(cnt - 1), col + 1);
}

void dbgrid::setDatenTab(int cnt, int col, const QString& inh)
{
    if (cnt < 1 || cnt > liveRows())
        return;
    const PackedTexts::Handle old = m_rows.at(cnt - 1);
    QString row;
    for (int i = 0; i < columnCount; ++i)
        row += (i == col ? inh : m_texts.field(old, i + 1)) + LineFeed;
    quint32 tag = m_texts.tag(old);
    if ((tag & KeyKind) == OwnKey) {
        // The key was the old text's: it stays what it was, so it is kept apart now.
        tag = (tag & NewRow) | StoredKey | quint32(m_keys.size() << KeyShift);
        // ownKey reads the old text, so this must come before release().
        m_keys.append(ownKey(old));
    }
    // Only a row already in the index has an old code to take out; an unindexed one is indexed
    // later from its new text.
    const bool indexed = cnt - 1 < m_indexed;
    if (indexed)
        m_codes.remove(m_texts.field(old, 1));
    m_texts.release(old);
    m_rows[cnt - 1] = m_texts.add(row, tag);
    if (indexed)
        m_codes.add(m_texts.field(m_rows.at(cnt - 1), 1));
    // Compaction rewrites every handle in m_rows, dead entries past rowCount included.
    if (m_texts.wantsCompaction())
        m_texts.compact(m_rows);
}

QVariant dbgrid::InfoTabUid(int cnt) const
{
    if (cnt < 1 || cnt > liveRows())
        return {};
    const PackedTexts::Handle handle = m_rows.at(cnt - 1);
    const quint32 tag = m_texts.tag(handle);
    switch (tag & KeyKind) {
    case OwnKey:
        return ownKey(handle);
    case StoredKey:
        // The index sits above KeyShift; e.g. tag 37 is new (1), StoredKey (4) and m_keys index 32
        // >> 3 = 4.
        return m_keys.at(qsizetype(tag >> KeyShift));
    default:
        return {};
    }
}

bool dbgrid::InfoTabSw(int cnt) const
{
    if (cnt < 1 || cnt > liveRows())
        return false;
    return m_texts.tag(m_rows.at(cnt - 1)) & NewRow;
}

QVariant dbgrid::DeleteTab(int cnt) const
{
    // deletedCount is the owner's too, clamped like rowCount.
    const qsizetype live = qMin<qsizetype>(qMax(deletedCount, 0), m_deleted.size());
    if (cnt < 1 || cnt > live)
        return {};
    return m_deleted.at(cnt - 1);
}

void dbgrid::prepareAppend()
{
    dropDeadRows();
    // A row count raised by the owner past the stored rows is filled with empty rows.
    if (m_rows.size() < qMax(rowCount, 0)) {
        // store() indexes its row at once, so all earlier rows must be indexed first for m_indexed
        // to cover every row.
        indexRows();
        while (m_rows.size() < qMax(rowCount, 0))
            m_rows.append(store(QStringView(), false, QVariant()));
        m_indexed = m_rows.size();
    }
}

void dbgrid::DatenTabAdd(const QString& inh, bool sw, const QVariant& uid1)
{
    prepareAppend();
    // For the same reason as in prepareAppend: the new row is indexed by store().
    indexRows();
    m_rows.append(store(inh, sw, uid1));
    m_indexed = m_rows.size();
    rowCount = qint32(m_rows.size());
}

void dbgrid::addReadRow(QStringView row)
{
    prepareAppend();
    // Neither indexed nor key-stored: m_indexed stays behind, and the code is added only when
    // holdsCode or a change needs the index.
    m_rows.append(m_texts.add(row, OwnKey));
    rowCount = qint32(m_rows.size());
}

QString dbgrid::DatenTabRow(int cnt) const
{
    if (cnt < 1 || cnt > liveRows())
        return {};
    return m_texts.text(m_rows.at(cnt - 1));
}

void dbgrid::DatenTabInsert(int cnt, const QString& inh, bool sw, const QVariant& uid1)
{
    dropDeadRows();
    // The insert shifts rows while m_indexed only describes a prefix, so everything is indexed
    // before it.
    indexRows();
    // cnt 0 or less inserts at the front, anything past the end appends.
    const qsizetype at = qBound(qsizetype(0), qsizetype(cnt) - 1, m_rows.size());
    m_rows.insert(at, store(inh, sw, uid1));
    m_indexed = m_rows.size();
    rowCount = qint32(m_rows.size());
}

void dbgrid::DeleteTabAdd(int bookmark)
{
    const int live = liveRows();
    if (bookmark < 1 || bookmark > live)
        return;

    const QVariant uid = InfoTabUid(bookmark);
    if (!isEmptyUid(uid)) {
        // The key goes at the owner's count, which may lie past the array or below its size; the
        // array grows when needed.
        const qsizetype index = qMax(deletedCount, 0);
        if (m_deleted.size() <= index)
            m_deleted.resize(index + 1);
        m_deleted[index] = uid;
        deletedCount = qint32(index + 1);
    }
    indexRows();
    // release() must come before remove(): it reads the handle at that index and, since everything
    // is indexed now, takes its code out of the index.
    release(bookmark - 1);
    m_rows.remove(bookmark - 1);
    m_indexed = m_rows.size();
    rowCount = live - 1;
    if (m_texts.wantsCompaction())
        m_texts.compact(m_rows);
}

void dbgrid::reset(qint16 columns)
{
    rowCount = 0;
    columnCount = columns;
    deletedCount = 0;
    allFetched = false;
    readCursor = QString();
    m_rows.clear();
    m_texts.clear();
    m_keys.clear();
    m_deleted.clear();
    m_codes.clear();
    m_indexed = 0;
    m_unsaved = 0;
}

bool dbgrid::holdsCode(const QString& code) const
{
    // The index covers every stored entry, so it answers only when each of them is live; otherwise
    // a scan of the live rows does.
    if (m_rows.size() == liveRows()) {
        indexRows();
        return m_codes.contains(code);
    }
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
    // Releasing each dead entry also takes its code out of the index and lowers the unsaved count
    // for new rows.
    for (qsizetype i = live; i < m_rows.size(); ++i)
        release(i);
    m_rows.resize(live);
    m_indexed = qMin(m_indexed, m_rows.size());
}

PackedTexts::Handle dbgrid::store(QStringView row, bool sw, const QVariant& uid)
{
    // e.g. a new row with a numeric key while m_keys holds four entries: 1 | StoredKey (4) | 4 <<
    // 3 = 37.
    quint32 tag = sw ? quint32(NewRow) : 0;
    if (!uid.isValid()) {
        tag |= NoKey;
    } else if (uid.typeId() == QMetaType::QString && isOwnKey(row, uid.toString())) {
        tag |= OwnKey;
    } else {
        tag |= StoredKey | quint32(m_keys.size() << KeyShift);
        m_keys.append(uid);
    }
    if (sw)
        ++m_unsaved;
    const PackedTexts::Handle handle = m_texts.add(row, tag);
    // Indexed at once; every caller then sets m_indexed past the row.
    m_codes.add(FieldView(row, u'\n', 1));
    return handle;
}

void dbgrid::indexRows() const
{
    // const with mutable members, so lookups can fill the index.
    for (; m_indexed < m_rows.size(); ++m_indexed)
        m_codes.add(m_texts.field(m_rows.at(m_indexed), 1));
}

QString dbgrid::ownKey(PackedTexts::Handle handle) const
{
    return m_texts.field(handle, 3) + LineFeed + m_texts.field(handle, 1);
}

void dbgrid::release(qsizetype index)
{
    const PackedTexts::Handle handle = m_rows.at(index);
    if (index < m_indexed)
        m_codes.remove(m_texts.field(handle, 1));
    // A released new row no longer waits for a save.
    if (m_texts.tag(handle) & NewRow)
        --m_unsaved;
    m_texts.release(handle);
}

} // namespace korvex
