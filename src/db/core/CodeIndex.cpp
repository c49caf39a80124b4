#include "CodeIndex.h"

namespace korvex {

std::optional<qint64> CodeIndex::numberKey(const QString& code)
{
    if (code.size() > 17)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : code) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value * 32 + code.size();
}

void CodeIndex::add(const QString& code)
{
    const auto key = numberKey(code);
    if (!key) {
        ++m_others[code];
        return;
    }
    if (!m_numbers.contains(*key))
        m_numbers.insert(*key);
    else
        ++m_repeats[*key];
}

void CodeIndex::remove(const QString& code)
{
    const auto key = numberKey(code);
    if (!key) {
        const auto it = m_others.find(code);
        if (it != m_others.end() && --*it <= 0)
            m_others.erase(it);
        return;
    }
    const auto more = m_repeats.find(*key);
    if (more == m_repeats.end()) {
        m_numbers.remove(*key);
    } else if (--*more <= 0) {
        m_repeats.erase(more);
    }
}

bool CodeIndex::contains(const QString& code) const
{
    const auto key = numberKey(code);
    return key ? m_numbers.contains(*key) : m_others.contains(code);
}

void CodeIndex::clear()
{
    m_numbers.clear();
    m_repeats.clear();
    m_others.clear();
}

} // namespace korvex
