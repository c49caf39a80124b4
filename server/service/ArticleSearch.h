#pragma once

#include "store/StoreRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvexd {

class Store;

// The running article search of one session: the first-page command starts it, the
// next-page command continues after the last hit handed out. Pages are read with a
// keyset (search key, number), so each page costs one index range, however deep.
class ArticleSearch final {
public:
    static constexpr int kPageSize = 4;

    // values: search text, main group, subgroup, supplier, department, aktiv, gelistet.
    QString first(Store& store, const QString& firma, const QStringList& values);
    // "" when no search runs or the last page was short.
    QString next(Store& store);

private:
    QString page(Store& store);

    std::optional<ArticleQuery> m_query;
    std::optional<ArticleKey> m_last;
    bool m_exhausted = true;
};

} // namespace korvexd
