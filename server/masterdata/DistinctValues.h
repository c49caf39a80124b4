#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <utility>

// The distinct values (or tuples of values) that a column of an import holds, kept only
// while they are few: a shop's articles name a few hundred groups, suppliers and
// departments, however many articles there are. When each of them is found in the
// database, no row of the file can miss it, and its check need not read the rows again.
namespace korvexd::masterdata {

class DistinctValues final {
public:
    static constexpr qsizetype kLimit = 1000;

    // A tuple holding a NULL or "" is not kept when skipEmpty is set (nothing to check).
    void add(const QVariantList& tuple, bool skipEmpty = true);
    // More than kLimit distinct tuples: the list was given up.
    bool overflowed() const { return m_overflowed; }
    const QList<QVariantList>& tuples() const { return m_tuples; }

private:
    QSet<std::pair<qint64, qint64>> m_numbers;
    QSet<QString> m_texts;
    QList<QVariantList> m_tuples;
    bool m_overflowed = false;
};

} // namespace korvexd::masterdata
