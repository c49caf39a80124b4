// The grid control as a user drives it from the keyboard: a QTableView with QtGrid's
// delegate over a QtGridModel, offscreen.
#include "ListRows.h"
#include "ui/qt/QtGrid.h"
#include "ui/qt/QtGridModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

struct Fixture {
    explicit Fixture(int entries = 2)
        : rows(entries)
    {
        rows.model = &model;
        rows.grid = &grid;
        grid.setHandlers(&rows);
        view.resize(400, 300);
        view.show();
        view.activateWindow();
        grid.rebind();
    }

    QLineEdit* openEditor() const { return view.findChild<QLineEdit*>(QStringLiteral("Code")); }

    // Types `code` and Enter into "Code" of the new-row line. A scanner types at once,
    // before the window has done anything in between: the keys go where the focus is.
    void scan(const QString& code, bool atOnce)
    {
        if (!atOnce)
            QTRY_VERIFY(openEditor() && openEditor()->isVisible() && openEditor()->hasFocus());
        for (const QChar c : code)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    QtGridModel model{{QStringLiteral("Code"), QStringLiteral("Bezeichnung")}};
    QTableView view;
    QtGrid grid{&view, &model};
    ListRows rows;
};

} // namespace

class TestQtGrid : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Editors the view has let go must not be committed, closed or filtered again: Qt
        // warns of each ("does not belong to this view", "Cannot filter events ..."), so
        // any warning fails.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    }

    void scannedNumbers_becomeRowsAndTheNextLineOpens_data();
    void scannedNumbers_becomeRowsAndTheNextLineOpens();
    void arrowKeyOutOfAnOpenCodeCell_checksTheRowItLeaves_data();
    void arrowKeyOutOfAnOpenCodeCell_checksTheRowItLeaves();
    void rebindWhileEditing_dropsTheEditorQuietly();
    void rebind_readsTheRowsOnScreenOnly();
    void ctrlEnd_readsToTheEndAndGoesToTheNewRowLine();
};

void TestQtGrid::scannedNumbers_becomeRowsAndTheNextLineOpens_data()
{
    QTest::addColumn<QStringList>("scanned");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<bool>("messageBox"); // a refusal takes the focus to a window of its own
    QTest::addColumn<QStringList>("added");
    const QStringList three{QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("333")};
    const QStringList refusedBetween{QStringLiteral("5"), QStringLiteral("19"), QStringLiteral("6")};
    const QStringList accepted{QStringLiteral("5"), QStringLiteral("6")};
    QTest::newRow("one") << QStringList{QStringLiteral("777")} << false << false << QStringList{QStringLiteral("777")};
    QTest::newRow("three") << three << false << false << three;
    QTest::newRow("three at once") << three << true << false << three;
    QTest::newRow("a refused one between") << refusedBetween << false << false << accepted;
    QTest::newRow("a refused one with a message box") << refusedBetween << false << true << accepted;
}

void TestQtGrid::scannedNumbers_becomeRowsAndTheNextLineOpens()
{
    QFETCH(QStringList, scanned);
    QFETCH(bool, atOnce);
    QFETCH(bool, messageBox);
    QFETCH(QStringList, added);
    Fixture f;
    if (messageBox) {
        f.rows.whileRefusing = [&f] {
            QLineEdit box;
            box.show();
            box.activateWindow();
            box.setFocus();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            QTRY_VERIFY(box.hasFocus());
            box.hide();
            f.view.activateWindow(); // as a closing message box hands back to its window
            QVERIFY(QTest::qWaitForWindowActive(&f.view));
        };
    }
    QVERIFY(QTest::qWaitForWindowActive(&f.view));
    QVERIFY(f.grid.setFocus());
    f.view.setCurrentIndex(f.model.index(f.model.newRowLine(), 0));
    f.view.edit(f.view.currentIndex());

    for (const QString& code : std::as_const(scanned)) {
        f.scan(code, atOnce);
        if (code.endsWith(u'9')) {
            // Refused: the cell stays open with the number; it is cleared for the next.
            QTRY_VERIFY(f.openEditor() && f.openEditor()->isVisible());
            f.openEditor()->clear();
        }
    }

    QTRY_COMPARE(f.rows.rows.size(), 2 + added.size());
    for (int i = 0; i < added.size(); ++i)
        QCOMPARE(f.rows.rows.at(2 + i).constFirst(), added.at(i));
    // The cursor waits in "Code" of the new-row line for the next number.
    QTRY_VERIFY(f.openEditor() && f.openEditor()->hasFocus());
    QCOMPARE(f.view.currentIndex().row(), f.model.newRowLine());
}

void TestQtGrid::arrowKeyOutOfAnOpenCodeCell_checksTheRowItLeaves_data()
{
    // Rows 0 and 1 come from the server, 2 and 3 are new, 4 is the new-row line.
    QTest::addColumn<int>("row"); // the row whose "Code" is edited
    QTest::addColumn<int>("key"); // the key that leaves it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cursorRow"); // where the cursor goes
    QTest::newRow("Up from the new-row line") << 4 << int(Qt::Key_Up) << QStringLiteral("4711") << 3;
    QTest::newRow("Down from a new row") << 2 << int(Qt::Key_Down) << QStringLiteral("4712") << 3;
    QTest::newRow("Up from a new row below another") << 3 << int(Qt::Key_Up) << QStringLiteral("4713") << 2;
}

void TestQtGrid::arrowKeyOutOfAnOpenCodeCell_checksTheRowItLeaves()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(int, cursorRow);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.view));
    QVERIFY(f.grid.setFocus());
    f.view.setCurrentIndex(f.model.index(f.model.newRowLine(), 0));
    f.view.edit(f.view.currentIndex());
    // Rows 2 and 3 are new ones, their numbers still open to change.
    f.scan(QStringLiteral("555"), false);
    f.scan(QStringLiteral("556"), false);
    QTRY_COMPARE(f.rows.rows.size(), 4);
    QTRY_VERIFY(f.openEditor() && f.openEditor()->hasFocus());
    if (row != f.model.newRowLine()) {
        f.openEditor()->clear(); // the new-row line is left empty: nothing to commit there
        f.view.setCurrentIndex(f.model.index(row, 0));
        f.view.edit(f.view.currentIndex());
        QTRY_VERIFY(f.openEditor() && f.openEditor()->hasFocus());
        f.openEditor()->selectAll();
    }
    f.rows.checked.clear();

    QTest::keyClicks(f.openEditor(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(f.rows.checked, QStringList{typed});
    QTRY_COMPARE(f.rows.rows.size(), row == 4 ? 5 : 4); // the new-row line's number is added
    QCOMPARE(f.rows.rows.at(row), (QStringList{typed, QStringLiteral("Geprüft")}));
    // The cursor is where the key sent it, and the user moves on from there.
    QTest::qWait(20);
    QCOMPARE(f.view.currentIndex().row(), cursorRow);
}

void TestQtGrid::rebindWhileEditing_dropsTheEditorQuietly()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.view));
    QVERIFY(f.grid.setFocus());
    f.view.setCurrentIndex(f.model.index(f.model.newRowLine(), 0));
    f.view.edit(f.view.currentIndex());
    f.scan(QStringLiteral("41"), false);
    QTRY_COMPARE(f.rows.rows.size(), 3);
    QTRY_VERIFY(f.openEditor() && f.openEditor()->hasFocus());
    QTest::keyClicks(f.openEditor(), QStringLiteral("42"));

    // A save reads the filter again while the cell is open: what was typed is given up.
    f.grid.rebind();
    QTest::qWait(50);

    QCOMPARE(f.rows.rows.size(), 3);
    QCOMPARE(f.model.rowCount(), 4);
    QVERIFY(!f.openEditor() || !f.openEditor()->isVisible());
}

void TestQtGrid::rebind_readsTheRowsOnScreenOnly()
{
    Fixture f(100000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.rows.reload();

    f.grid.rebind();

    const int lastShown = f.view.rowAt(f.view.viewport()->height() - 1);
    QVERIFY(lastShown > 3);
    QCOMPARE(f.rows.serverReads, lastShown + 1);
    QVERIFY(!f.model.isPlaceholder(lastShown));
    QVERIFY(f.model.isPlaceholder(lastShown + 1)); // the estimate goes on below
}

void TestQtGrid::ctrlEnd_readsToTheEndAndGoesToTheNewRowLine()
{
    Fixture f(5000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.setFocus();
    QVERIFY(!f.model.endKnown());

    QTest::keyClick(&f.view, Qt::Key_End, Qt::ControlModifier);

    QTRY_VERIFY(f.model.endKnown());
    QCOMPARE(f.model.newRowLine(), 5000);
    QTRY_COMPARE(f.view.currentIndex().row(), 5000);
    const QRect line = f.view.visualRect(f.view.currentIndex());
    QVERIFY(f.view.viewport()->rect().contains(line.center())); // scrolled to it
}

QTEST_MAIN(TestQtGrid)
#include "tst_qtgrid.moc"
