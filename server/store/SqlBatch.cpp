/*
 * Builds batched statements: IN lists always of kNumbersPerStatement placeholders, and multi-row
 * INSERTs in halving piece sizes, so the connection's prepared-statement cache sees few distinct
 * texts.
 */
#include "store/SqlBatch.h"

#include "store/SqlConnection.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::batch {

QString inNumbers()
{
    return u" IN (?"_s + u", ?"_s.repeated(kNumbersPerStatement - 1) + u')';
}

QSet<qint64> numbersFound(SqlConnection& connection, const QString& head, const QVariantList& values,
    const QList<qint64>& numbers, const QString& tail)
{
    const QString statement = head + inNumbers() + tail;
    QSet<qint64> found;
    for (qsizetype start = 0; start < numbers.size(); start += kNumbersPerStatement) {
        QVariantList all = values;
        for (qsizetype i = start; i < start + kNumbersPerStatement; ++i)
            all.append(numbers.at(std::min(i, numbers.size() - 1)));
        connection.rows(statement, all, [&](const QSqlQuery& r) { found.insert(r.value(0).toLongLong()); });
    }
    return found;
}

void insertRows(SqlConnection& connection, const QString& head, const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return;
    // Row width is taken from the first row; every row must match it.
    const QString row = u'(' + u"?, "_s.repeated(rows.first().size() - 1) + u"?)"_s;
    qsizetype start = 0;
    while (start < rows.size()) {
        // Pieces of 64, 32, 16 ... rows: at most seven statement texts per head.
        qsizetype count = kNumbersPerStatement;
        // With 100 rows the pieces are 64, then 32 of 36 left, then 4; count reaches 1 at worst,
        // so this ends.
        while (count > rows.size() - start)
            count /= 2;
        QVariantList values;
        for (qsizetype i = start; i < start + count; ++i)
            values += rows.at(i);
        QStringList placeholders(count, row);
        connection.run(connection.prepared(head + u" VALUES "_s + placeholders.join(u", "_s)), values);
        start += count;
    }
}

} // namespace korvexd::batch
