/*
 * Exercises dbgrid, a table of rows numbered from 1 whose text holds newline-separated fields
 * numbered from 0, each row carrying a flag and a key. Rows are added with DatenTabAdd, addReadRow
 * or DatenTabInsert, and fields are changed with setDatenTab. DeleteTabAdd removes a row, moves
 * later rows up and records a non-empty key in the list DeleteTab reads. rowCount and deletedCount
 * are plain fields the owner may lower, and reads beyond them return empty values. holdsCode
 * compares the first field of the remaining rows, and the tests expect unsavedRows to equal the
 * number of remaining flagged rows.
 */
#include "db/core/dbgrid.h"

#include <QTest>

#include <functional>

using namespace korvex;
using namespace Qt::Literals::StringLiterals;

using GridStep = std::function<void(dbgrid&)>;
// Registering the std::function type lets a data column carry a step that each holdsCodeOfReadRows
// row runs on its grid.
Q_DECLARE_METATYPE(GridStep)

namespace {

// Three columns as the main window uses them, rows "n\nname\n".
dbgrid threeRows()
{
    // Row 1 has a third field, row 2 is flagged with no key and so leaves nothing in the deleted
    // list when removed, and row 3 ends after its second field.
    dbgrid grid;
    grid.columnCount = 3;
    grid.DatenTabAdd(QStringLiteral("1\nEins\nx\n"), false, QStringLiteral("1||A1"));
    grid.DatenTabAdd(QStringLiteral("2\nZwei\n"), true, QVariant());
    grid.DatenTabAdd(QStringLiteral("3\nDrei\n"), false, QStringLiteral("1||A3"));
    return grid;
}

} // namespace

class DbgridTest : public QObject {
    Q_OBJECT

private slots:
    void newInstanceIsEmpty()
    {
        const dbgrid grid;
        QCOMPARE(grid.rowCount, 0);
        QCOMPARE(grid.deletedCount, 0);
        QCOMPARE(grid.DatenTab(1, 0), QString());
        QVERIFY(!grid.InfoTabUid(1).isValid());
        QVERIFY(!grid.InfoTabSw(1));
        QVERIFY(!grid.DeleteTab(1).isValid());
    }

    void read_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first column") << 1 << 0 << "1";
        QTest::newRow("second column") << 2 << 1 << "Zwei";
        // Row 2 has only two fields, so column 2 reads empty; rows start at 1 and columns at 0, so
        // row 0 and column -1 are outside.
        QTest::newRow("missing field") << 2 << 2 << "";
        QTest::newRow("row 0") << 0 << 0 << "";
        QTest::newRow("beyond rows") << 4 << 0 << "";
        QTest::newRow("negative column") << 1 << -1 << "";
    }
    void read()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, expected);
        QCOMPARE(threeRows().DatenTab(row, col), expected);
    }

    void writePadsMissingColumns()
    {
        dbgrid grid;
        grid.columnCount = 3;
        // The text holds only column 0, so writing column 2 must create an empty column 1 in
        // between.
        grid.DatenTabAdd(QStringLiteral("7\n"), true, QVariant());
        grid.setDatenTab(1, 2, QStringLiteral("neu"));
        QCOMPARE(grid.DatenTab(1, 0), QStringLiteral("7"));
        QCOMPARE(grid.DatenTab(1, 1), QString());
        QCOMPARE(grid.DatenTab(1, 2), QStringLiteral("neu"));
        // Filling that gap afterwards keeps column 2 in place.
        grid.setDatenTab(1, 1, QStringLiteral("Name"));
        QCOMPARE(grid.DatenTab(1, 2), QStringLiteral("neu"));
        QCOMPARE(grid.DatenTab(1, 1), QStringLiteral("Name"));
        // Writes outside the rows are ignored.
        grid.setDatenTab(2, 0, QStringLiteral("x"));
        grid.setDatenTab(0, 0, QStringLiteral("x"));
        // Row 2 is past rowCount and row 0 is before the first row, so neither write adds a row.
        QCOMPARE(grid.rowCount, 1);
    }

    void info()
    {
        const dbgrid grid = threeRows();
        QCOMPARE(grid.InfoTabUid(1), QVariant(QStringLiteral("1||A1")));
        QVERIFY(!grid.InfoTabSw(1));
        QVERIFY(grid.InfoTabSw(2));
        QVERIFY(!grid.InfoTabUid(2).isValid());
    }

    void deleteKnownRowRecordsUidAndMovesRowsDown()
    {
        dbgrid grid = threeRows();
        // Removing row 1 records its key 1||A1, moves rows 2 and 3 up with their flags and keys,
        // and leaves nothing readable at row 3.
        grid.DeleteTabAdd(1);
        QCOMPARE(grid.rowCount, 2);
        QCOMPARE(grid.deletedCount, 1);
        QCOMPARE(grid.DeleteTab(1), QVariant(QStringLiteral("1||A1")));
        QCOMPARE(grid.DatenTab(1, 1), QStringLiteral("Zwei"));
        QVERIFY(grid.InfoTabSw(1));
        QCOMPARE(grid.DatenTab(2, 1), QStringLiteral("Drei"));
        QCOMPARE(grid.InfoTabUid(2), QVariant(QStringLiteral("1||A3")));
        QCOMPARE(grid.DatenTab(3, 1), QString());
    }

    void deleteNewRowLeavesDeleteTab_data()
    {
        QTest::addColumn<QVariant>("uid");
        QTest::newRow("invalid") << QVariant();
        // An empty text key counts as no key, just as an invalid variant does, so only the removal
        // itself takes place.
        QTest::newRow("empty text") << QVariant(QString());
    }
    void deleteNewRowLeavesDeleteTab()
    {
        QFETCH(QVariant, uid);
        dbgrid grid;
        grid.columnCount = 3;
        grid.DatenTabAdd(QStringLiteral("5\n"), true, uid);
        grid.DatenTabAdd(QStringLiteral("6\n"), false, QStringLiteral("1||6"));
        grid.DeleteTabAdd(1);
        QCOMPARE(grid.deletedCount, 0);
        QVERIFY(!grid.DeleteTab(1).isValid());
        QCOMPARE(grid.rowCount, 1);
        QCOMPARE(grid.DatenTab(1, 0), QStringLiteral("6"));
    }

    void deleteLastRowOnlyShrinks()
    {
        dbgrid grid = threeRows();
        // The last row has no rows after it to move; only the count shrinks and its key is
        // recorded.
        grid.DeleteTabAdd(3);
        QCOMPARE(grid.rowCount, 2);
        QCOMPARE(grid.DatenTab(1, 1), QStringLiteral("Eins"));
        QCOMPARE(grid.DatenTab(2, 1), QStringLiteral("Zwei"));
        QCOMPARE(grid.DeleteTab(1), QVariant(QStringLiteral("1||A3")));
    }

    void deleteOutsideRowsIsIgnored()
    {
        dbgrid grid = threeRows();
        // Row 0, a row past the three and a negative row all leave both counts unchanged.
        grid.DeleteTabAdd(0);
        grid.DeleteTabAdd(4);
        grid.DeleteTabAdd(-2);
        QCOMPARE(grid.rowCount, 3);
        QCOMPARE(grid.deletedCount, 0);
    }

    // The owner resets the counts when it shows another filter; old rows must not leak through.
    void ownerResetStartsOver()
    {
        dbgrid grid = threeRows();
        grid.DeleteTabAdd(1);
        grid.rowCount = 0;
        grid.deletedCount = 0;
        // With both counts at zero, the old rows and the recorded key no longer read.
        QCOMPARE(grid.DatenTab(1, 1), QString());
        QVERIFY(!grid.DeleteTab(1).isValid());
        grid.DatenTabAdd(QStringLiteral("9\nNeun\n"), false, QStringLiteral("1||9"));
        QCOMPARE(grid.rowCount, 1);
        QCOMPARE(grid.DatenTab(1, 1), QStringLiteral("Neun"));
        // Row 2 held Zwei before the reset; with one row counted it must read empty.
        QCOMPARE(grid.DatenTab(2, 1), QString());
        grid.DeleteTabAdd(1);
        QCOMPARE(grid.deletedCount, 1);
        QCOMPARE(grid.DeleteTab(1), QVariant(QStringLiteral("1||9")));
    }

    // Texts come back exactly as they went in, whatever their characters.
    void textsKeepEveryCharacter_data()
    {
        QTest::addColumn<QString>("description");
        QTest::newRow("ascii") << QStringLiteral("Schraube M8");
        QTest::newRow("latin-1") << QStringLiteral("Größe Ä ß ÿ");
        QTest::newRow("beyond latin-1") << QStringLiteral("Preis 5 € – ŁĐ");
        QTest::newRow("surrogate pair") << QString::fromUtf8("Rakete \xF0\x9F\x9A\x80");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x");
        QTest::newRow("empty") << QString();
        // 70000 characters are more than a 16-bit length could count, and the lone surrogate is no
        // valid character, yet both must come back unchanged.
        QTest::newRow("long") << QString(70000, u'x') + QStringLiteral("€");
    }
    void textsKeepEveryCharacter()
    {
        QFETCH(QString, description);
        dbgrid grid;
        grid.columnCount = 3;
        // The keys hold a newline too, the same character that separates fields, and must still
        // come back whole.
        grid.DatenTabAdd(QStringLiteral("1\nEins\n9\n"), false, QStringLiteral("9\n1"));
        grid.DatenTabAdd(QStringLiteral("2\n") + description + QStringLiteral("\n8\n"), false, QStringLiteral("8\n2"));
        grid.DatenTabAdd(QStringLiteral("3\nDrei\n7\n"), false, QStringLiteral("7\n3"));
        QCOMPARE(grid.DatenTab(2, 1), description);
        QCOMPARE(grid.DatenTab(2, 2), QStringLiteral("8"));
        QCOMPARE(grid.InfoTabUid(2), QVariant(QStringLiteral("8\n2")));
        QCOMPARE(grid.DatenTab(3, 1), QStringLiteral("Drei"));
        // Rewriting column 0 with a longer text must leave the description in column 1 untouched.
        grid.setDatenTab(2, 0, QStringLiteral("22"));
        QCOMPARE(grid.DatenTab(2, 1), description);
    }

    // A read row's key is its position key and number; editing the row keeps the key.
    void keyOfAReadRowSurvivesAnEdit()
    {
        dbgrid grid;
        grid.columnCount = 3;
        grid.DatenTabAdd(QStringLiteral("4711\nSchraube\n55"), false, QStringLiteral("55\n4711"));
        grid.setDatenTab(1, 0, QStringLiteral("4712"));
        grid.setDatenTab(1, 2, QStringLiteral("66"));
        QCOMPARE(grid.DatenTab(1, 0), QStringLiteral("4712"));
        QCOMPARE(grid.InfoTabUid(1), QVariant(QStringLiteral("55\n4711")));
        // holdsCode looks at the current first field, so the edited number is found and the old
        // one is not, while the key still names the row as it was read.
        QVERIFY(grid.holdsCode(QStringLiteral("4712")));
        QVERIFY(!grid.holdsCode(QStringLiteral("4711")));
        grid.DeleteTabAdd(1);
        QCOMPARE(grid.DeleteTab(1), QVariant(QStringLiteral("55\n4711")));
    }

    void holdsCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("held");
        // Codes are compared as text: 04711 and 7 differ from 4711 and 007, and a 21-digit number
        // beyond the 64-bit range matches while its first 20 digits do not.
        QTest::newRow("number") << "4711" << true;
        QTest::newRow("leading zero is another text") << "04711" << false;
        QTest::newRow("with zeros") << "007" << true;
        QTest::newRow("zeros dropped") << "7" << false;
        QTest::newRow("not a number") << "A-17" << true;
        QTest::newRow("very long number") << "123456789012345678901" << true;
        QTest::newRow("its prefix") << "12345678901234567890" << false;
        // 815 and one row of each pair are removed below, so a code still found in its other copy
        // stays held.
        QTest::newRow("removed") << "815" << false;
        QTest::newRow("twice, one removed") << "42" << true;
        QTest::newRow("long number twice, one removed") << "12345678901" << true;
        QTest::newRow("long number removed") << "98765432109" << false;
    }
    void holdsCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, held);
        dbgrid grid;
        grid.columnCount = 2;
        for (const char* row : {"4711\n", "007\n", "A-17\n", "123456789012345678901\n", "815\n", "42\n", "42\n",
                                "12345678901\n", "12345678901\n", "98765432109\n"})
            grid.DatenTabAdd(QString::fromLatin1(row), true, QVariant());
        // The removals run 10, 8, 5, 6: taking row 5 moves the first 42 to row 5 and the second
        // from row 7 to 6, so row 6 then removes the second and one 42 stays; the six rows left
        // are all flagged.
        grid.DeleteTabAdd(10);
        grid.DeleteTabAdd(8);
        grid.DeleteTabAdd(5);
        grid.DeleteTabAdd(6);
        QCOMPARE(grid.holdsCode(code), held);
        QCOMPARE(grid.unsavedRows(), 6);
    }

    // Rows read from the server are found as every other row, whatever happened to the
    // table between their reading and the first check.
    void holdsCodeOfReadRows_data()
    {
        QTest::addColumn<GridStep>("step");
        QTest::addColumn<QStringList>("held"); // of 4711, 815, 42 and 99
        // These are the codes of the three rows read in holdsCodeOfReadRows, in row order.
        const QStringList read{u"4711"_s, u"815"_s, u"42"_s};
        QTest::newRow("only read") << GridStep([](dbgrid&) {}) << read;
        QTest::newRow("one removed") << GridStep([](dbgrid& g) { g.DeleteTabAdd(2); })
                                     << QStringList{u"4711"_s, u"42"_s};
        QTest::newRow("one changed") << GridStep([](dbgrid& g) { g.setDatenTab(3, 0, u"99"_s); })
                                     << QStringList{u"4711"_s, u"815"_s, u"99"_s};
        QTest::newRow("a new row after them")
            << GridStep([](dbgrid& g) { g.DatenTabAdd(u"99\nNeu\n"_s, true, QVariant()); })
            << read + QStringList{u"99"_s};
        QTest::newRow("one put back before them")
            << GridStep([](dbgrid& g) { g.DatenTabInsert(1, u"99\nAlt\n"_s, true, QVariant()); })
            << read + QStringList{u"99"_s};
        // Lowering the count to 2 drops 42 from view, and the row read next takes its place as row
        // 3.
        QTest::newRow("count lowered by the owner, then read on") << GridStep([](dbgrid& g) {
            g.rowCount = 2;
            g.addReadRow(u"99\nBolzen\n58");
        }) << QStringList{u"4711"_s, u"815"_s, u"99"_s};
        QTest::newRow("checked in between, then read on and removed") << GridStep([](dbgrid& g) {
            // This check runs before the table changes, and the later checks must still see the
            // rows added and removed after it.
            QVERIFY(g.holdsCode(u"4711"_s));
            g.addReadRow(u"99\nBolzen\n58");
            // Removing row 1 moved 815, 42 and 99 up to rows 1 to 3, so removing row 2 now takes
            // 42.
            g.DeleteTabAdd(1);
            g.DeleteTabAdd(2);
        }) << QStringList{u"815"_s, u"99"_s};
    }
    void holdsCodeOfReadRows()
    {
        QFETCH(GridStep, step);
        QFETCH(QStringList, held);
        dbgrid grid;
        grid.columnCount = 3;
        grid.addReadRow(u"4711\nSchraube\n55");
        grid.addReadRow(u"815\nMutter\n56");
        grid.addReadRow(u"42\nScheibe\n57");
        // addReadRow leaves the flag clear and builds the key from the third field, a newline and
        // the first: 815\nMutter\n56 gives 56\n815.
        QCOMPARE(grid.InfoTabUid(2), QVariant(u"56\n815"_s));
        QVERIFY(!grid.InfoTabSw(2));
        step(grid);
        for (const QString& code : {u"4711"_s, u"815"_s, u"42"_s, u"99"_s})
            QCOMPARE(grid.holdsCode(code), held.contains(code));
    }

    // Many removals free the space of their texts; the rows left are unchanged.
    void manyRemovalsKeepTheRest()
    {
        constexpr int Rows = 20000;
        dbgrid grid;
        grid.columnCount = 3;
        for (int i = 1; i <= Rows; ++i) {
            const QString n = QString::number(i);
            // Every third row is flagged with no key; the others get the key Pn, a newline and n.
            grid.DatenTabAdd(n + QStringLiteral("\nBezeichnung ") + n + QStringLiteral("\nP") + n, i % 3 == 0,
                             i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("P") + n + u'\n' + n));
        }
        // Removing from the last row down leaves the numbers of rows not yet visited unchanged, so
        // these are original row numbers; multiples of 4 stay, and afterwards row r holds original
        // row 4r.
        for (int row = Rows; row >= 1; --row) {
            if (row % 4 != 0)
                grid.DeleteTabAdd(row); // three of four rows, from the last
        }
        QCOMPARE(grid.rowCount, Rows / 4);
        for (int row = 1; row <= grid.rowCount; ++row) {
            const int i = 4 * row;
            const QString n = QString::number(i);
            QCOMPARE(grid.DatenTab(row, 1), QStringLiteral("Bezeichnung ") + n);
            QCOMPARE(grid.InfoTabSw(row), i % 3 == 0);
            QCOMPARE(grid.InfoTabUid(row), i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("P") + n + u'\n' + n));
            QVERIFY(grid.holdsCode(n));
            QVERIFY(!grid.holdsCode(QString::number(i - 1)));
        }
        // The flagged rows left are the multiples of 12 up to 20000, 1666 of them, which is Rows /
        // 12 in integer division.
        QCOMPARE(grid.unsavedRows(), Rows / 12);
        // The first removal was row 19999, since 20000 is kept; 19999 is not a multiple of 3, so
        // it had a key.
        QCOMPARE(grid.DeleteTab(1), QVariant(QStringLiteral("P19999\n19999")));
    }

    // A removal taken back: every row comes back where it was with its text, flag and key,
    // and the deletion count set back forgets the key.
    void removedRowsPutBackAreAsBefore()
    {
        dbgrid grid = threeRows();
        grid.DatenTabAdd(QStringLiteral("4\nVier\nP4\n"), false, QStringLiteral("P4\n4"));
        // Each row reads as its text, key and flag joined, so a row put back in the wrong place or
        // with the wrong key or flag changes the list.
        const auto rows = [&grid] {
            QStringList all;
            for (int row = 1; row <= grid.rowCount; ++row)
                all.append(grid.DatenTabRow(row) + grid.InfoTabUid(row).toString() + u'|'
                           + QString::number(grid.InfoTabSw(row)));
            return all;
        };
        const QStringList before = rows();
        QCOMPARE(grid.DatenTabRow(2), QStringLiteral("2\nZwei\n"));

        struct Removed {
            int row;
            QString text;
            bool sw;
            QVariant uid;
        };
        QList<Removed> removed;
        // Rows are removed from the highest down so each saved number is still the row's place
        // before any removal; rows 4 and 1 have keys and row 2 does not, hence a deletion count of
        // 2.
        for (const int row : {4, 2, 1}) {
            removed.append({row, grid.DatenTabRow(row), grid.InfoTabSw(row), grid.InfoTabUid(row)});
            grid.DeleteTabAdd(row);
        }
        QCOMPARE(grid.rowCount, 1);
        QCOMPARE(grid.deletedCount, 2);
        QCOMPARE(grid.unsavedRows(), 0);
        QVERIFY(!grid.holdsCode(QStringLiteral("4")));
        // Putting them back in reverse order, 1 then 2 then 4, inserts each at a position the
        // earlier inserts have already rebuilt.
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            grid.DatenTabInsert(it->row, it->text, it->sw, it->uid);
        grid.deletedCount = 0;

        QCOMPARE(rows(), before);
        QVERIFY(grid.holdsCode(QStringLiteral("4")));
        QCOMPARE(grid.unsavedRows(), 1);
        QVERIFY(grid.hasChanges());
        QVERIFY(!grid.DeleteTab(1).isValid());
        // Inserting past the end appends.
        grid.DatenTabInsert(99, QStringLiteral("5\nFünf\n"), true, QVariant());
        QCOMPARE(grid.DatenTab(grid.rowCount, 0), QStringLiteral("5"));
    }

    void growsPastThousandsOfRows()
    {
        constexpr int Rows = 40000;
        dbgrid grid;
        grid.columnCount = 2;
        for (int i = 1; i <= Rows; ++i)
            grid.DatenTabAdd(QString::number(i) + u'\n', false, i);
        QCOMPARE(grid.rowCount, Rows);
        QCOMPARE(grid.DatenTab(Rows, 0), QString::number(Rows));
        QCOMPARE(grid.InfoTabUid(Rows), QVariant(Rows));
        // Keys here are ints, and each removal of row 1 records the next one, so the 300th
        // recorded key is 300 and row 1 then reads 301.
        for (int i = 0; i < 300; ++i)
            grid.DeleteTabAdd(1);
        QCOMPARE(grid.rowCount, Rows - 300);
        QCOMPARE(grid.deletedCount, 300);
        QCOMPARE(grid.DeleteTab(300), QVariant(300));
        QCOMPARE(grid.DatenTab(1, 0), QStringLiteral("301"));
    }
};

QTEST_APPLESS_MAIN(DbgridTest)
#include "tst_dbgrid.moc"
