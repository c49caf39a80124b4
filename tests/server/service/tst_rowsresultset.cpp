// A query's result set: rows in order and each once while it reads page by page, rows
// written meanwhile, the cursor's errors, and that the memory it reports for the
// server's budget stays within about a page.
#include "ServiceFixture.h"

#include "service/RowsResultSet.h"
#include "store/StoreError.h"

#include <QtTest>

#include <memory>
#include <set>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

namespace {

// A sorted table of keys that a test may change while a result set reads it.
struct KeyTable {
    std::set<qint64> keys;
    int pagesRead = 0;
    QList<int> limitsAsked;
};

// Texts of one length, so that every full page holds the same memory.
QString rowText(qint64 key, const QString& text)
{
    return u"Zeile %1 %2"_s.arg(key, 5, 10, QLatin1Char('0')).arg(text);
}

RowsPage pageOf(KeyTable& table, const QString& text, const QVariant& after, int limit)
{
    ++table.pagesRead;
    table.limitsAsked.append(limit);
    RowsPage page;
    auto it = after.isNull() ? table.keys.begin() : table.keys.upper_bound(after.toLongLong());
    for (; it != table.keys.end() && page.rows.size() < limit; ++it) {
        page.rows.append({*it, rowText(*it, text)});
        page.lastKey = *it;
    }
    page.more = page.rows.size() == limit;
    return page;
}

RowsResultSet resultOf(const std::shared_ptr<KeyTable>& table, int pageRows,
    qsizetype maxRows = RowsResultSet::kNoRowLimit)
{
    PageRunner run = [table](const QVariantList& params, const QVariant& after, int limit) {
        return pageOf(*table, params.value(0).toString(), after, limit);
    };
    return RowsResultSet(u"Test:Range"_s, 1, std::move(run), maxRows, pageRows);
}

std::shared_ptr<KeyTable> tableOf(qint64 count)
{
    auto table = std::make_shared<KeyTable>();
    for (qint64 key = 1; key <= count; ++key)
        table->keys.insert(key * 10);
    return table;
}

QList<qint64> readAll(RowsResultSet& rows)
{
    QList<qint64> keys;
    while (rows.next())
        keys.append(rows.column(1).toLongLong());
    return keys;
}

} // namespace

class TestRowsResultSet final : public QObject {
    Q_OBJECT

private slots:
    void rowsInOrderPageByPageWithinAPagesMemory()
    {
        const auto table = tableOf(1000);
        RowsResultSet rows = resultOf(table, 64);
        QCOMPARE(rows.heldBytes(), 0);
        rows.execute({u"x"_s});
        QCOMPARE(table->pagesRead, 1);
        QCOMPARE(errorNumber([&] { rows.column(1); }), int(NoCurrentRow));
        const qint64 onePage = rows.heldBytes();
        QVERIFY(onePage > 64 * 50);
        for (qint64 i = 1; i <= 1000; ++i) {
            QVERIFY(rows.next());
            QCOMPARE(rows.column(1), QVariant(i * 10));
            QCOMPARE(rows.column(2), QVariant(rowText(i * 10, u"x"_s)));
            QVERIFY(rows.heldBytes() <= onePage);
        }
        QVERIFY(!rows.next());
        QVERIFY(!rows.next());
        QCOMPARE(table->pagesRead, 16); // 15 full pages and one of 40 rows: the short page ends it
        QCOMPARE(rows.heldBytes(), 0);
        QCOMPARE(errorNumber([&] { rows.column(1); }), int(NoCurrentRow));

        // Executing again starts over.
        rows.execute({u"y"_s});
        QCOMPARE(rows.heldBytes(), onePage);
        QVERIFY(rows.next());
        QCOMPARE(rows.column(2), QVariant(u"Zeile 00010 y"_s));
        QCOMPARE(errorNumber([&] { rows.column(3); }), int(BadArguments));
    }

    // Rows written between two pages: ahead of the cursor they appear, behind it they do
    // not, and no row comes twice or out of order.
    void rowsWrittenWhileReading()
    {
        const auto table = tableOf(10); // 10, 20, ... 100
        RowsResultSet rows = resultOf(table, 4);
        rows.execute({u"x"_s});
        QList<qint64> seen;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(rows.next());
            seen.append(rows.column(1).toLongLong());
        }
        table->keys.insert(5);    // behind the cursor
        table->keys.insert(55);   // ahead of it
        table->keys.erase(50);    // not yet read
        table->keys.insert(1000); // at the end
        seen += readAll(rows);
        QCOMPARE(seen, (QList<qint64>{10, 20, 30, 40, 55, 60, 70, 80, 90, 100, 1000}));
    }

    void maxRowsEndsTheQuery()
    {
        const auto table = tableOf(150);
        RowsResultSet rows = resultOf(table, 64, 100);
        rows.execute({u"x"_s});
        QCOMPARE(readAll(rows).size(), 100);
        QCOMPARE(table->limitsAsked, (QList<int>{64, 36}));
    }

    void emptyResultAndWrongParameters()
    {
        const auto table = tableOf(0);
        RowsResultSet rows = resultOf(table, 64);
        QVERIFY(!rows.next()); // before execute: no rows yet
        rows.execute({u"x"_s});
        QVERIFY(!rows.next());
        QCOMPARE(rows.heldBytes(), 0);
        QCOMPARE(errorNumber([&] { rows.execute({}); }), int(BadArguments));
    }

    // nextRows answers across pages and leaves the cursor on the last row answered, or
    // past the end when fewer rows than asked for came.
    void nextRowsAcrossPages()
    {
        const auto table = tableOf(10);
        RowsResultSet rows = resultOf(table, 4);
        rows.execute({u"x"_s});
        QVERIFY(rows.next());
        const QList<QVariantList> batch = rows.nextRows(6);
        QCOMPARE(batch.size(), 6);
        QCOMPARE(batch.first().first(), QVariant(qint64(20)));
        QCOMPARE(rows.column(1), QVariant(qint64(70)));
        QCOMPARE(rows.nextRows(10).size(), 3);
        QCOMPARE(errorNumber([&] { rows.column(1); }), int(NoCurrentRow));
        QVERIFY(!rows.next());
        QVERIFY(rows.nextRows(5).isEmpty());
    }

    // A page whose read fails in the store answers StoreFailure and leaves the cursor where
    // it was, for next and nextRows alike; asking again reads on without losing a row.
    void failedPageReadLeavesTheCursor()
    {
        auto failNext = std::make_shared<bool>(false);
        const auto table = tableOf(10);
        PageRunner run = [table, failNext](const QVariantList&, const QVariant& after, int limit) {
            if (std::exchange(*failNext, false))
                throw StoreError(u"Datenbankfehler"_s); // as the store does
            return pageOf(*table, {}, after, limit);
        };
        RowsResultSet rows(u"Test:Flaky"_s, 0, std::move(run), RowsResultSet::kNoRowLimit, 4);
        rows.execute({});
        QCOMPARE(rows.nextRows(3).size(), 3);
        *failNext = true;
        QCOMPARE(errorNumber([&] { rows.nextRows(3); }), int(StoreFailure));
        QCOMPARE(rows.column(1), QVariant(qint64(30)));
        QVERIFY(rows.next());
        *failNext = true;
        QCOMPARE(errorNumber([&] { rows.next(); }), int(StoreFailure));
        QCOMPARE(rows.column(1), QVariant(qint64(40)));
        QCOMPARE(readAll(rows), (QList<qint64>{50, 60, 70, 80, 90, 100}));
    }
};

QTEST_GUILESS_MAIN(TestRowsResultSet)
#include "tst_rowsresultset.moc"
