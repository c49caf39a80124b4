// A query's result set: rows in order, the cursor's errors, and that the memory it
// reports for the server's budget shrinks as the client reads and is gone at the end.
#include "ServiceFixture.h"

#include "service/RowsResultSet.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

namespace {

RowsResultSet rangeOf(int count)
{
    return RowsResultSet(u"Test:Range"_s, 1, [count](const QVariantList& params) {
        Rows rows;
        for (int i = 1; i <= count; ++i)
            rows.append({qint64(i), u"Zeile %1 %2"_s.arg(i).arg(params.value(0).toString())});
        return rows;
    });
}

} // namespace

class TestRowsResultSet final : public QObject {
    Q_OBJECT

private slots:
    void rowsInOrderAndHeldMemoryShrinks()
    {
        RowsResultSet rows = rangeOf(100);
        QCOMPARE(rows.heldBytes(), 0);
        rows.execute({u"x"_s});
        QCOMPARE(errorNumber([&] { rows.column(1); }), int(NoCurrentRow));
        const qint64 full = rows.heldBytes();
        QVERIFY(full > 100 * 50);
        qint64 before = full;
        for (int i = 1; i <= 100; ++i) {
            QVERIFY(rows.next());
            QCOMPARE(rows.column(1), QVariant(qint64(i)));
            QCOMPARE(rows.column(2), QVariant(u"Zeile %1 x"_s.arg(i)));
            if (i > 1) {
                QVERIFY(rows.heldBytes() < before);
                before = rows.heldBytes();
            }
        }
        QVERIFY(!rows.next());
        QVERIFY(!rows.next());
        QCOMPARE(rows.heldBytes(), 0);
        QCOMPARE(errorNumber([&] { rows.column(1); }), int(NoCurrentRow));

        // Executing again starts over.
        rows.execute({u"y"_s});
        QCOMPARE(rows.heldBytes(), full);
        QVERIFY(rows.next());
        QCOMPARE(rows.column(2), QVariant(u"Zeile 1 y"_s));
        QCOMPARE(errorNumber([&] { rows.column(3); }), int(BadArguments));
    }

    void emptyResultAndWrongParameters()
    {
        RowsResultSet rows = rangeOf(0);
        rows.execute({u"x"_s});
        QVERIFY(!rows.next());
        QCOMPARE(rows.heldBytes(), 0);
        QCOMPARE(errorNumber([&] { rows.execute({}); }), int(BadArguments));
    }
};

QTEST_GUILESS_MAIN(TestRowsResultSet)
#include "tst_rowsresultset.moc"
