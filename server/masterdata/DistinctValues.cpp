#include "masterdata/DistinctValues.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {

void DistinctValues::add(const QVariantList& tuple, bool skipEmpty)
{
    if (m_overflowed)
        return;
    QString signature;
    for (const QVariant& value : tuple) {
        const bool empty = value.isNull() || value.toString().isEmpty();
        if (empty && skipEmpty)
            return;
        // A NULL apart from every text; each value ends in a character no value holds.
        signature += value.isNull() ? u"\u0001"_s : value.toString() + u'\u0000';
    }
    if (m_seen.contains(signature))
        return;
    if (m_seen.size() == kLimit) {
        m_overflowed = true;
        m_seen = {};
        m_tuples = {};
        return;
    }
    m_seen.insert(signature);
    m_tuples.append(tuple);
}

} // namespace korvexd::masterdata
