/*
 * Exercises QtGridModel without any view: each Fixture binds the model to a ListRows handler
 * holding `entries` rows, whose codes run from 100000 upwards, and a QAbstractItemModelTester
 * checks every model change against Qt's model rules. rebind() reads only a first screen of rows,
 * estimating the rest as placeholders that are read when asked for; after the rows comes the
 * new-row line, headed "*", whose Code cell alone is editable. The tests follow reads, added and
 * refused numbers, and deletions through the handler's counters and lists.
 */
#include "ListRows.h"
#include "ui/qt/QtGridModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

struct Fixture {
    // The pointers go both ways: the handler reaches the model through rows.model, and the model
    // calls back into the handler.
    explicit Fixture(int entries)
        : rows(entries)
    {
        rows.model = &model;
        model.setHandlers(&rows);
    }
    QtGridModel model{{QStringLiteral("Code"), QStringLiteral("Bezeichnung")}};
    // Declared after `model` so the model exists when the tester is built; its violations fail the
    // running test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    ListRows rows;
};

} // namespace

class TestQtGridModel : public QObject {
    Q_OBJECT

private slots:
    void rebind_readsTheFirstScreenOnly_data();
    void rebind_readsTheFirstScreenOnly();
    void placeholders_readOnStepByStepUntilTheEnd();
    void newRowLine_acceptsACheckedNumber();
    void refusedNumber_isNotAdded();
    void deleteRows_removesThemThroughTheWindow();
};

void TestQtGridModel::rebind_readsTheFirstScreenOnly_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rowsShown"); // before the new-row line
    QTest::addColumn<int>("reads");
    // Even an empty list costs one read, the one that finds the end.
    QTest::newRow("empty") << 0 << 0 << 1;
    // Ten entries take ten reads plus the one that finds the end.
    QTest::newRow("short") << 10 << 10 << 11;
    // Only 64 entries are read, yet 77 rows are shown: the rest come from an estimate and are
    // placeholders.
    QTest::newRow("long: an estimate") << 100000 << 77 << 64;
}

void TestQtGridModel::rebind_readsTheFirstScreenOnly()
{
    QFETCH(int, entries);
    QFETCH(int, rowsShown);
    QFETCH(int, reads);
    Fixture f(entries);

    f.model.rebind();

    QCOMPARE(f.model.rowCount(), rowsShown + 1);
    QCOMPARE(f.rows.serverReads, reads);
    QCOMPARE(f.model.headerData(rowsShown, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("*"));
    if (entries > 0) {
        QCOMPARE(f.model.data(f.model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("100000"));
        QCOMPARE(f.model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
        // Rows read from the server are not editable.
        QVERIFY(!(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable));
    }
    // In the new-row line only Code, column 0, takes input.
    QVERIFY(f.model.flags(f.model.index(rowsShown, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(f.model.flags(f.model.index(rowsShown, 1)) & Qt::ItemIsEditable));
}

void TestQtGridModel::placeholders_readOnStepByStepUntilTheEnd()
{
    Fixture f(3000);
    f.model.rebind();
    QSignalSpy progress(&f.model, &QtGridModel::readProgress);

    // A view that always looks at the last row before the new-row line: reads to the end.
    int guard = 0;
    // The guard ends the loop after 999 rounds if the end is never found.
    while (!f.model.endKnown() && ++guard < 1000) {
        const int last = f.model.newRowLine() - 1;
        QVERIFY(f.model.isPlaceholder(last));
        const qsizetype before = progress.size();
        // Asking a placeholder for its data returns "…" and starts its read; the test then waits
        // for a readProgress whose second argument is true.
        QCOMPARE(f.model.data(f.model.index(last, 0), Qt::DisplayRole).toString(), QStringLiteral("…"));
        QTRY_VERIFY(progress.size() > before && progress.constLast().at(1).toBool());
    }

    QVERIFY(f.model.endKnown());
    // 3000 entries plus the new-row line.
    QCOMPARE(f.model.rowCount(), 3001);
    QCOMPARE(f.rows.serverReads, 3001); // one read per entry, and the one that finds the end
    QCOMPARE(f.model.data(f.model.index(2999, 0), Qt::DisplayRole).toString(), QStringLiteral("102999"));
    QVERIFY(progress.size() > 2); // steps in between, each with its count
}

void TestQtGridModel::newRowLine_acceptsACheckedNumber()
{
    Fixture f(5);
    f.model.rebind();
    QSignalSpy added(&f.model, &QtGridModel::rowAdded);

    // With 5 entries, row 5 is the new-row line.
    QVERIFY(f.model.setData(f.model.index(5, 0), QStringLiteral("777"), Qt::EditRole));

    QCOMPARE(added.size(), 1);
    // 5 entries, the added row, and a fresh new-row line make 7.
    QCOMPARE(f.model.rowCount(), 7);
    QCOMPARE(f.rows.rows.constLast(), QStringList({"777", "Geprüft"}));
    QCOMPARE(f.model.data(f.model.index(5, 1), Qt::DisplayRole).toString(), QStringLiteral("Geprüft"));
    // An added row that is not yet saved is headed "neu" instead of a number.
    QCOMPARE(f.model.headerData(5, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("neu"));
    QVERIFY(f.model.data(f.model.index(6, 0), Qt::DisplayRole).toString().isEmpty());
    QVERIFY(f.model.flags(f.model.index(5, 0)) & Qt::ItemIsEditable); // unsaved: still editable
}

void TestQtGridModel::refusedNumber_isNotAdded()
{
    Fixture f(5);
    f.model.rebind();
    QSignalSpy refused(&f.model, &QtGridModel::editRefused);

    // setData returns false and emits editRefused; the new-row line stays empty.
    QVERIFY(!f.model.setData(f.model.index(5, 0), QStringLiteral("999"), Qt::EditRole));

    QCOMPARE(refused.size(), 1);
    QCOMPARE(f.model.rowCount(), 6);
    QCOMPARE(f.rows.rows.size(), 5);
    QVERIFY(f.model.data(f.model.index(5, 0), Qt::DisplayRole).toString().isEmpty());
}

void TestQtGridModel::deleteRows_removesThemThroughTheWindow()
{
    Fixture f(10);
    f.model.rebind();

    // The new-row line is no row to delete; the window hears of the rows from the last.
    QCOMPARE(f.model.deleteRows({2, 10, 5, 2}), 2);

    // Row 10 is the new-row line and the second 2 is a duplicate, so rows 5 and 2 are deleted,
    // reported highest first as 6 and 3, one above their indices.
    QCOMPARE(f.rows.deleted, QList<int>({6, 3}));
    QCOMPARE(f.model.rowCount(), 9);
    // After rows 2 and 5 are gone, row 2 shows the former row 3.
    QCOMPARE(f.model.data(f.model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("100003"));
}

QTEST_GUILESS_MAIN(TestQtGridModel)
#include "tst_qtgridmodel.moc"
