/*
 * Runs a paged article search for one session. first stores the query, clears the position and
 * reads the first page; next reads on from the stored position until a short page marks the end.
 * Each page is one store call from the last key handed out, answered as "nr`name`department"
 * entries joined by char 255.
 */
#include "service/ArticleSearch.h"

#include "service/Answers.h"
#include "service/Arguments.h"
#include "store/Store.h"
#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// A code filter holds the text up to its first blank; "" means no filter. A code that
// is not a number can match no article, which the impossible number -1 expresses.
std::optional<qint64> codeFilter(const QString& value)
{
    // "  12 Obst" gives 12, "abc" gives -1, which matches nothing, and "" or blanks give no
    // filter.
    const QString code = value.trimmed().section(u' ', 0, 0);
    if (code.isEmpty())
        return std::nullopt;
    return args::numberIn(code).value_or(-1);
}

} // namespace

QString ArticleSearch::first(Store& store, const QString& firma, const QStringList& values)
{
    ArticleQuery query;
    query.firma = firma;
    query.searchKeyPrefix = textform::searchKey(values.value(0).trimmed());
    query.hgrp = codeFilter(values.value(1));
    query.ugrp = codeFilter(values.value(2));
    query.lnr = codeFilter(values.value(3));
    query.abtnr = codeFilter(values.value(4));
    query.aktiv = values.value(5).trimmed();
    query.gelistet = values.value(6).trimmed();
    // Resetting m_last and m_exhausted makes a new first start from the top, even mid-way through
    // an earlier search.
    m_query = query;
    m_last.reset();
    m_exhausted = false;
    return page(store);
}

QString ArticleSearch::next(Store& store)
{
    if (!m_query || m_exhausted)
        return QString();
    return page(store);
}

QString ArticleSearch::page(Store& store)
{
    const QList<ArticleHit> hits = store.articlePage(*m_query, m_last, kPageSize);
    // A page with fewer than kPageSize (4) hits ends the search. When exactly 4 were left, the
    // next call still queries, finds 0 and returns "".
    m_exhausted = hits.size() < kPageSize;
    QStringList pieces;
    for (const ArticleHit& hit : hits) {
        // The last hit's key becomes the position the next page continues after.
        m_last = hit.key;
        pieces.append(QString::number(hit.key.nr) + kFieldSeparator + answers::displayPiece(hit.bezeichnung)
            + kFieldSeparator + (hit.abtnr ? QString::number(*hit.abtnr) : QString()));
    }
    return pieces.join(kEntrySeparator);
}

} // namespace korvexd
