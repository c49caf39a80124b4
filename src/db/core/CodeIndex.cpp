/*
 * Counts how often each code was added. A digit code is packed into a number, whose first
 * occurrence goes into a 32-bit or 64-bit set and whose later ones only raise a count in
 * m_repeats. Any other code is counted in a string-keyed hash.
 */
#include "CodeIndex.h"

#include <limits>

namespace korvex {

std::optional<qint64> CodeIndex::numberKey(QStringView code)
{
    // 17 digits keep the key in range: (10^17 - 1) * 32 + 17 is about 3.2e18, below the qint64
    // limit of about 9.2e18.
    if (code.size() > 17)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : code) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    // "007" gives 7 * 32 + 3 = 227 and "7" gives 7 * 32 + 1 = 39, so leading zeros keep codes
    // distinct. An empty code gives 0.
    return value * 32 + code.size();
}

bool CodeIndex::holdsNumber(qint64 key) const
{
    // Eight digits fit: 99999999 * 32 + 8 is about 3.2e9, under the quint32 limit of 4294967295.
    return key <= std::numeric_limits<quint32>::max() ? m_shortNumbers.contains(quint32(key)) : m_numbers.contains(key);
}

void CodeIndex::add(QStringView code)
{
    const auto key = numberKey(code);
    if (!key) {
        ++m_others[code.toString()];
    } else if (holdsNumber(*key)) {
        // The set entry stays while the code has repeats; only the extra count grows.
        ++m_repeats[*key];
    } else if (*key <= std::numeric_limits<quint32>::max()) {
        m_shortNumbers.insert(quint32(*key));
    } else {
        m_numbers.insert(*key);
    }
}

void CodeIndex::remove(QStringView code)
{
    const auto key = numberKey(code);
    if (!key) {
        const auto it = m_others.find(code.toString());
        if (it != m_others.end() && --*it <= 0)
            m_others.erase(it);
        return;
    }
    // A repeat is taken back before the set entry, so the code stays contained until its last row
    // is removed. Removing an absent code changes nothing.
    const auto more = m_repeats.find(*key);
    if (more != m_repeats.end()) {
        if (--*more <= 0)
            m_repeats.erase(more);
    } else if (*key <= std::numeric_limits<quint32>::max()) {
        m_shortNumbers.remove(quint32(*key));
    } else {
        m_numbers.remove(*key);
    }
}

bool CodeIndex::contains(QStringView code) const
{
    const auto key = numberKey(code);
    return key ? holdsNumber(*key) : m_others.contains(code.toString());
}

void CodeIndex::clear()
{
    m_shortNumbers.clear();
    m_numbers.clear();
    m_repeats.clear();
    m_others.clear();
}

} // namespace korvex
