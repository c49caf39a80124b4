// The main window's changes beyond single rows, on fakes: taking changes back and making
// them again, the import, the keys, a number left open in "Code", and duplicates anywhere
// in the filter.
#include "FMStartFixture.h"
#include "FilterKeeper.h"
#include "app/FilterExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

const QString A = QStringLiteral("A");

// Articles 100 to 104 and 777, 778 known; filter 12 holds 100 to 104.
void showFive(Fixture& f)
{
    for (const char* number : {"777", "778", "779"})
        f.store.known.insert(A + QString::fromLatin1(number), QStringLiteral("Neu ") + QString::fromLatin1(number));
    f.showing(A, {"100", "101", "102", "103", "104"});
}

// The grid's deletion of several selected rows, as the real grid raises it: from the
// last row up.
void selectRows(Fixture& f, QList<int> rows)
{
    // The handler keeps its own copy of the row list, because the lambda is mutable and captures
    // `rows` by value. It sorts the list high to low so that each deletion leaves the rows still
    // waiting for it in place. For example, {2, 3, 4} runs as 4, 3, 2. Deleting row 2 first would
    // move 103 and 104 up to rows 2 and 3, so the later indexes would hit the wrong rows.
    f.grid.onDelete = [&f, rows]() mutable {
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (const int row : std::as_const(rows))
            f.window.TDBGrid1_DeleteRow(row);
        // The handler reports true whenever it was given rows and false for an empty list. It
        // gives no per-row result.
        return !rows.isEmpty();
    };
}

// The bytes are written unchanged as liste.csv in the temporary folder, and the function returns
// that path. If the file cannot be opened, it returns an empty path instead. The import then sees
// the same empty open answer that stands for a cancelled dialog in import_unreadableFile.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("liste.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Nothing is converted on the way out. Line ends, leading bytes and non-UTF-8 characters reach
    // the import exactly as the test row gives them.
    file.write(bytes);
    return path;
}

} // namespace

// QTest runs each private slot as one test. A slot ending in _data supplies named rows for the
// slot of the same name, which then runs once per row and reads them with QFETCH.
class TestFMStartEdit : public QObject {
    Q_OBJECT

private slots:
    void undoRedo_takesStepsBackAndMakesThemAgain();
    void undoEverything_leavesNothingToSave();
    void steps_areForgottenBySavingReloadingAndSwitching_data();
    void steps_areForgottenBySavingReloadingAndSwitching();
    void pasteAndImport_areOneStepEach();
    void import_readsTheFirstColumnAndSkipsAHeader_data();
    void import_readsTheFirstColumnAndSkipsAHeader();
    void import_ofAnExportIntoAnEmptyFilter_givesTheSameEntries();
    void import_unreadableFile_saysSoAndChangesNothing();
    void keys_saveAndPrintOnlyWhenTheButtonsWould();
    void reload_asksFirstAboutUnsavedChanges_data();
    void reload_asksFirstAboutUnsavedChanges();
    void save_keepsTheGridAtTheUsersRow_data();
    void save_keepsTheGridAtTheUsersRow();
    void openCodeCell_countsAsUnsaved_data();
    void openCodeCell_countsAsUnsaved();
    void duplicates_areFoundWhereTheGridHasNotReadYet_data();
    void duplicates_areFoundWhereTheGridHasNotReadYet();
    void leadingZeros_nameTheSameNumber();
};

void TestFMStartEdit::undoRedo_takesStepsBackAndMakesThemAgain()
{
    Fixture f;
    showFive(f);
    // Before any change there is nothing to take back, so the item is off and its caption names no
    // step.
    QVERIFY(!f.mRueckgaengig.enabled);
    QCOMPARE(f.mRueckgaengig.captionText, QStringLiteral("&Rückgängig"));
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // Grid rows count from 1, so row 1 is 100 and rows 2 to 4 are 101 to 103. The typed 777 is row
    // 6.
    selectRows(f, {2, 3, 4}); // 101, 102, 103
    f.window.BULoe_Click();
    // The typed 777 stays behind the two rows that remain.
    QCOMPARE(f.tableNumbers(), QStringList({"100", "104", "777"}));
    // The caption names the latest step and its count: three rows, so the plural form.
    QCOMPARE(f.mRueckgaengig.captionText, QStringLiteral("&Rückgängig: 3 Einträge entfernen"));
    QVERIFY(f.mRueckgaengig.enabled);
    QVERIFY(!f.mWiederholen.enabled);

    f.window.mRueckgaengig_Click();

    // The removed rows are back where they were, with their keys: nothing is deleted.
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "103", "104", "777"}));
    QCOMPARE(f.window.table().deletedCount, 0);
    // Row 3 holds 102 again. Its key is the row's column 2, a newline and the number, the same
    // form a read row has. This shows the row came back as read rather than as a new entry.
    QCOMPARE(f.window.table().InfoTabUid(3).toString(), f.window.table().DatenTab(3, 2) + QStringLiteral("\n102"));
    // The typed 777 is now the step to take back, in the singular. The deletion has moved over to
    // the redo item.
    QCOMPARE(f.mRueckgaengig.captionText, QStringLiteral("&Rückgängig: 1 Eintrag hinzufügen"));
    QCOMPARE(f.mWiederholen.captionText, QStringLiteral("&Wiederholen: 3 Einträge entfernen"));
    // The fake grid is told the new row count of six and refreshed, so it shows the rows that came
    // back.
    QCOMPARE(f.grid.knownRows, 6);
    QVERIFY(f.grid.calls.contains(QStringLiteral("refresh")));

    // The second step back removes the typed 777, leaving exactly the filter as read, with nothing
    // more to undo.
    f.window.mRueckgaengig_Click();
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "103", "104"}));
    QVERIFY(!f.mRueckgaengig.enabled);
    f.window.mRueckgaengig_Click(); // nothing more to take back
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "103", "104"}));

    // The two redos replay the steps in their first order: adding 777, then removing three rows.
    // That ends at 100, 104, 777 with no step left to make again.
    f.window.mWiederholen_Click();
    f.window.mWiederholen_Click();
    QCOMPARE(f.tableNumbers(), QStringList({"100", "104", "777"}));
    QVERIFY(!f.mWiederholen.enabled);
    // Saved, the server gets exactly what the grid shows.
    f.window.BuSpeich_Click();
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), QStringList({"100", "104", "777"}));
    // A new change ends what could be made again.
    QVERIFY(f.typeNewRow(QStringLiteral("778")));
    f.window.mRueckgaengig_Click();
    QVERIFY(f.typeNewRow(QStringLiteral("779")));
    QVERIFY(!f.mWiederholen.enabled);
}

void TestFMStartEdit::undoEverything_leavesNothingToSave()
{
    Fixture f;
    showFive(f);
    // Three steps follow: a typed row, a paste of one code, and the deletion of grid row 1, which
    // is 100.
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.window.pasteCodes({QStringLiteral("778")});
    f.gridRow = 1;
    f.window.BULoe_Click();
    QVERIFY(f.BuSpeich.enabled);

    // Three steps back undo all three changes, so the grid matches the filter as read.
    for (int i = 0; i < 3; ++i)
        f.window.mRueckgaengig_Click();

    QVERIFY(!f.BuSpeich.enabled);
    QVERIFY(!f.window.hasUnsavedChanges());
    // The flag starts true so the test can see Form_QueryUnload clear it, which lets the window
    // close without any question.
    bool cancel = true;
    f.window.Form_QueryUnload(cancel);
    QVERIFY(!cancel);
    QCOMPARE(f.messages.texts().filter(QStringLiteral("Änderungen speichern?")), QStringList());
}

void TestFMStartEdit::steps_areForgottenBySavingReloadingAndSwitching_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("save") << "save";
    QTest::newRow("F5") << "reload";
    QTest::newRow("another filter") << "switch";
}

void TestFMStartEdit::steps_areForgottenBySavingReloadingAndSwitching()
{
    QFETCH(QString, way);
    Fixture f;
    showFive(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // The window asks before reload and switch, and No gives up the typed row. Whether the save
    // asks is not checked here.
    f.messages.answers = {MsgAnswer::No}; // changes given up where asked
    if (way == QStringLiteral("save")) {
        f.window.BuSpeich_Click();
    } else if (way == QStringLiteral("reload")) {
        f.window.mNeuLaden_Click();
    } else {
        // Filter 7 is typed and then chosen with lifilter_Click, which loads a different filter.
        f.lifilter.setText(QStringLiteral("7"));
        f.window.lifilter_Click();
    }
    // All three ways end with both undo and redo off and the bare caption.
    QVERIFY(!f.mRueckgaengig.enabled);
    QCOMPARE(f.mRueckgaengig.captionText, QStringLiteral("&Rückgängig"));
    QVERIFY(!f.mWiederholen.enabled);
}

void TestFMStartEdit::pasteAndImport_areOneStepEach()
{
    Fixture f;
    showFive(f);
    // Two pasted codes make one step, named with the plural count and "einfügen".
    f.window.pasteCodes({QStringLiteral("777"), QStringLiteral("778")});
    QCOMPARE(f.mRueckgaengig.captionText, QStringLiteral("&Rückgängig: 2 Einträge einfügen"));
    // One imported line is its own step, named "importieren", in the singular.
    f.window.importLines({QStringLiteral("779;Neu 779")});
    QCOMPARE(f.mRueckgaengig.captionText, QStringLiteral("&Rückgängig: 1 Eintrag importieren"));

    // The first step back removes only the imported 779. The second removes both pasted codes
    // together, which leaves nothing unsaved, so Save is off.
    f.window.mRueckgaengig_Click();
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "103", "104", "777", "778"}));
    f.window.mRueckgaengig_Click();
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "103", "104"}));
    QVERIFY(!f.BuSpeich.enabled);
}

void TestFMStartEdit::import_readsTheFirstColumnAndSkipsAHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("added");
    // The message is compared whole, so every refusal must appear in a single message.
    QTest::addColumn<QString>("refused"); // the message, "" for none
    // The row holds the file in the form the export writes it, with CR LF line ends.
    QTest::newRow("the export's own form")
        << QByteArray("\xEF\xBB\xBF" "777;Neu 777\r\n778;Neu 778\r\n") << QStringList{"777", "778"} << "";
    // The first line is not a number, so it is skipped as a header and never listed as refused.
    QTest::newRow("a header line") << QByteArray("Code;Bezeichnung\n777;x\n") << QStringList{"777"} << "";
    QTest::newRow("numbers only, a blank line") << QByteArray("777\n\n778\n") << QStringList{"777", "778"} << "";
    // A comma separator and double quotes around the fields still give the first column's number.
    QTest::newRow("comma and quotes") << QByteArray("\"777\",\"a\"\n\"778\",\"b\"\n") << QStringList{"777", "778"}
                                      << "";
    // Each refused line appears once in one message, with its reason. 100 is already in filter 12,
    // 999 is not in the store's known articles, and abc is no number. 777 alone is added.
    QTest::newRow("refusals listed once")
        << QByteArray("777\n100\n999\nabc\n") << QStringList{"777"}
        << "Nicht übernommen:\n100: Artikel bereits vorhanden\n999: Artikel nicht gespeichert\nabc: keine Nummer";
    // The description is written in Latin-1, not UTF-8. The number in the first column is read
    // anyway.
    QTest::newRow("Latin-1") << QByteArray("777;Gie\xdf" "kanne\n") << QStringList{"777"} << "";
}

void TestFMStartEdit::import_readsTheFirstColumnAndSkipsAHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, added);
    QFETCH(QString, refused);
    Fixture f;
    showFive(f);
    QTemporaryDir dir;
    // The fake open dialog answers with the written file's path.
    f.CommonDialog1.openAnswer = writeFile(dir, file);

    f.window.mImportieren_Click();

    QCOMPARE(f.CommonDialog1.openRequests.size(), 1);
    QCOMPARE(f.CommonDialog1.openRequests[0].title, QStringLiteral("Import - File"));
    // The first five rows are the ones read, so mid(5) leaves only the imported numbers in their
    // order.
    QCOMPARE(f.tableNumbers().mid(5), added);
    // An empty `refused` means no message was shown at all.
    QCOMPARE(f.messages.texts(), refused.isEmpty() ? QStringList() : QStringList{refused});
    QVERIFY(f.window.table().InfoTabSw(6));
    QVERIFY(f.BuSpeich.enabled);
}

void TestFMStartEdit::import_ofAnExportIntoAnEmptyFilter_givesTheSameEntries()
{
    Fixture f;
    FilterKeeper keeper(f);
    showFive(f);
    QTemporaryDir dir;
    // The fake save dialog's answer becomes the export file. The same path is later given back as
    // the open answer for the import.
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("export.csv"));
    f.window.BUExport_Click();
    QVERIFY(QFile::exists(f.CommonDialog1.answer));

    // Filter 13 holds no entries. Once all its rows are read, the grid is empty before the import.
    f.lifilter.setText(QStringLiteral("13"));
    f.window.lifilter_Click();
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.tableNumbers(), QStringList());
    f.CommonDialog1.openAnswer = f.CommonDialog1.answer;
    f.window.mImportieren_Click();
    f.window.BuSpeich_Click();

    QCOMPARE(f.messages.texts(), QStringList());
    // After the import and save, filter 13 holds the same numbers as filter 12 did.
    QCOMPARE(f.store.numbers(A, QStringLiteral("13")), f.store.numbers(A, QStringLiteral("12")));
    // Saved under a number new to the list, the filter appears in it at once.
    QVERIFY(f.lifilter.entries.contains(QStringLiteral("13\n")));
}

void TestFMStartEdit::import_unreadableFile_saysSoAndChangesNothing()
{
    Fixture f;
    showFive(f);
    QTemporaryDir dir;
    // Opening a folder path fails to read, which must produce exactly one critical message and
    // leave the five rows alone.
    f.CommonDialog1.openAnswer = dir.path(); // a folder

    f.window.mImportieren_Click();

    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY2(f.messages.shown[0].text.startsWith(QStringLiteral("Die Datei")), qPrintable(f.messages.shown[0].text));
    QCOMPARE(f.messages.shown[0].icon, MsgIcon::Critical);
    QCOMPARE(f.tableNumbers().size(), 5);
    // Cancelled, nothing happens at all.
    f.messages.shown.clear();
    // An empty open answer stands for a cancelled dialog.
    f.CommonDialog1.openAnswer.clear();
    f.window.mImportieren_Click();
    QCOMPARE(f.messages.shown.size(), 0);
}

void TestFMStartEdit::keys_saveAndPrintOnlyWhenTheButtonsWould()
{
    Fixture f;
    showFive(f);
    // With nothing unsaved, the key sends no SortimentKassa call, just as a disabled Save button
    // would do nothing.
    f.window.mSpeichern_Click(); // nothing to save
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.SortimentKassa")).size(), 0);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.window.mSpeichern_Click();
    // The key saved the typed row, so filter 12 now holds six numbers and Save is off again.
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")).size(), 6);
    QVERIFY(!f.BuSpeich.enabled);

    // The print key follows BUDruck's enabled flag: no preview while the button is off, and
    // exactly one once it is on.
    f.BUDruck.enabled = false;
    f.window.mDrucken_Click();
    QCOMPARE(f.preview.previews.size(), 0);
    f.BUDruck.enabled = true;
    f.window.mDrucken_Click();
    QCOMPARE(f.preview.previews.size(), 1);
}

void TestFMStartEdit::reload_asksFirstAboutUnsavedChanges_data()
{
    // `shown` is the grid after the reload, and `held` is filter 12 on the server. Only Yes adds
    // 777 to the server.
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("held");
    QTest::newRow("Abbrechen keeps the changes") << MsgAnswer::Cancel
                                                 << QStringList{"100", "101", "102", "103", "104", "777"}
                                                 << QStringList{"100", "101", "102", "103", "104"};
    QTest::newRow("Nein reads the filter afresh") << MsgAnswer::No << QStringList{"100", "101", "102", "103", "104"}
                                                  << QStringList{"100", "101", "102", "103", "104"};
    QTest::newRow("Ja saves, then reads") << MsgAnswer::Yes << QStringList{"100", "101", "102", "103", "104", "777"}
                                          << QStringList{"100", "101", "102", "103", "104", "777"};
}

void TestFMStartEdit::reload_asksFirstAboutUnsavedChanges()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, held);
    Fixture f;
    showFive(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // 7 stands in the box, but filter 12 is still the one loaded. After No or Yes the box shows 12
    // again, while after Cancel the typed 7 stays.
    f.lifilter.setText(QStringLiteral("7")); // typed, not loaded
    f.messages.answers = {answer};

    f.window.mNeuLaden_Click();

    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Änderungen speichern?")});
    // All rows are read first, so tableNumbers covers the whole filter and not just what the grid
    // has fetched.
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.tableNumbers(), shown);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), held);
    QCOMPARE(f.lifilter.text(), answer == MsgAnswer::Cancel ? QStringLiteral("7") : QStringLiteral("12"));
    // Without changes, F5 reads at once.
    if (answer != MsgAnswer::Cancel) {
        f.messages.shown.clear();
        f.window.mNeuLaden_Click();
        QCOMPARE(f.messages.shown.size(), 0);
    }
}

void TestFMStartEdit::save_keepsTheGridAtTheUsersRow_data()
{
    QTest::addColumn<int>("removed"); // a row removed before the save (0: none)
    // Rows count from 1 after the typed 777. Removing row 2 (101) moves 103 up to row 3, and row 6
    // is the new 777.
    QTest::addColumn<int>("at");      // the row the cursor is on then (0: the new-row line)
    QTest::addColumn<int>("after");
    QTest::newRow("a read row") << 0 << 4 << 4;
    QTest::newRow("a read row below a removed one") << 2 << 3 << 3;
    QTest::newRow("the new-row line") << 0 << 0 << 0;
    QTest::newRow("a new row") << 0 << 6 << 6;
}

void TestFMStartEdit::save_keepsTheGridAtTheUsersRow()
{
    QFETCH(int, removed);
    QFETCH(int, at);
    QFETCH(int, after);
    Fixture f;
    showFive(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    if (removed > 0) {
        f.gridRow = removed;
        f.window.BULoe_Click();
    }
    f.grid.bookmark = at;
    // The number at the cursor is taken before the save, so the check shows that the same entry,
    // not just the same index, is under the cursor afterwards.
    const QString code = f.window.table().DatenTab(at, 0);

    f.window.BuSpeich_Click();

    QCOMPARE(f.grid.bookmark, after);
    QCOMPARE(f.window.table().DatenTab(after, 0), code);
}

void TestFMStartEdit::openCodeCell_countsAsUnsaved_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    // `closes` is whether Form_QueryUnload lets the window close. Only Cancel stops it.
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("held");
    const QStringList five{"100", "101", "102", "103", "104"};
    QTest::newRow("Abbrechen") << MsgAnswer::Cancel << false << five;
    QTest::newRow("Nein") << MsgAnswer::No << true << five;
    QTest::newRow("Ja saves the open number") << MsgAnswer::Yes << true << (five + QStringList{"777"});
}

void TestFMStartEdit::openCodeCell_countsAsUnsaved()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, closes);
    QFETCH(QStringList, held);
    Fixture f;
    showFive(f);
    // When the window accepts the text still open in the Code cell, the fake grid enters it as a
    // typed new row.
    f.grid.onAcceptPending = [&f](const QString& typed) { return f.typeNewRow(typed); };
    f.grid.pending = QStringLiteral("777");
    // 777 is only typed into the cell and not yet a row, yet it already counts as an unsaved
    // change.
    QVERIFY(f.window.hasUnsavedChanges());
    f.messages.answers = {answer};

    // The flag starts false, so only a Cancel answer can set it.
    bool cancel = false;
    f.window.Form_QueryUnload(cancel); // the close box

    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Änderungen speichern?")});
    QCOMPARE(!cancel, closes);
    // Only the Yes answer stores the open 777 on the server.
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), held);
}

void TestFMStartEdit::duplicates_areFoundWhereTheGridHasNotReadYet_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("refused");
    // Four ways times four numbers give 16 rows. 750 lies beyond the 20 rows read, 0750 is the
    // same number written with a zero, 900 is a known article that is not yet in the filter, and
    // 501 is removed but unsaved.
    for (const char* way : {"typed", "searched", "pasted", "imported"}) {
        QTest::addRow("%s: far down the filter", way) << QString::fromLatin1(way) << "750" << true;
        QTest::addRow("%s: with a leading zero", way) << QString::fromLatin1(way) << "0750" << true;
        QTest::addRow("%s: new", way) << QString::fromLatin1(way) << "900" << false;
        QTest::addRow("%s: removed and not saved", way) << QString::fromLatin1(way) << "501" << false;
    }
}

void TestFMStartEdit::duplicates_areFoundWhereTheGridHasNotReadYet()
{
    QFETCH(QString, way);
    QFETCH(QString, number);
    QFETCH(bool, refused);
    Fixture f;
    FilterKeeper keeper(f);
    // Three hundred known articles, 500 to 799, make the filter long enough that 750 lies far
    // beyond what the grid reads.
    for (int i = 0; i < 300; ++i)
        f.store.known.insert(A + QString::number(500 + i), QStringLiteral("Gießkanne"));
    f.store.known.insert(QStringLiteral("A900"), QStringLiteral("Neu"));
    f.showingUnread(300);
    // A buffer of 20 rows and 2 columns, read from position 0, fetches rows 500 to 519 into the
    // table and no more.
    GridRowBuffer buffer = GridRowBuffer::ofSize(20, 2);
    qint32 position = 0;
    f.window.TDBGrid1_ReadRows(buffer, QVariant(), 1, position);
    QCOMPARE(f.window.table().rowCount, 20);
    // Row 1 is 500, so row 2 is 501.
    f.gridRow = 2; // 501, removed and not saved: it may come again
    f.window.BULoe_Click();
    f.messages.shown.clear();
    // The Code button's search returns this number, used by the "searched" way.
    f.launchers.answer = number;

    bool added = false;
    if (way == QStringLiteral("typed"))
        added = f.typeNewRow(number);
    else if (way == QStringLiteral("searched"))
        f.window.TDBGrid1_CodeButton(0);
    else if (way == QStringLiteral("pasted"))
        f.window.pasteCodes({number});
    else
        f.window.importLines({number});
    // For the ways other than typing, a number counts as added when exactly one row is unsaved.
    if (way != QStringLiteral("typed"))
        added = f.window.table().unsavedRows() == 1;

    QCOMPARE(added, !refused);
    // The duplicate check must not have read the rest of the filter into the grid to find 750.
    QCOMPARE(f.window.table().rowCount < 300, true); // the grid has read no further
    if (refused) {
        QCOMPARE(f.messages.shown.size(), 1);
        QVERIFY2(f.messages.shown[0].text.contains(QStringLiteral("Artikel bereits vorhanden")),
                 qPrintable(f.messages.shown[0].text));
    }
    // Each attempt makes exactly one Vorhanden call to the server, whether the number is refused
    // or added.
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.Vorhanden")).size(), 1);
}

void TestFMStartEdit::leadingZeros_nameTheSameNumber()
{
    Fixture f;
    showFive(f);
    // 0100 names 100, which the filter already holds, so it is refused with one message.
    QVERIFY(!f.typeNewRow(QStringLiteral("0100")));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Artikel bereits vorhanden")});
    // 00777 is entered and listed as 777, without the zeros.
    QVERIFY(f.typeNewRow(QStringLiteral("00777")));
    QCOMPARE(f.tableNumbers().constLast(), QStringLiteral("777"));
    f.messages.shown.clear();
    // Within one paste, 0778 adds 778. The plain 778 then duplicates it, and 0777 duplicates the
    // typed row. The refusals list each code as it was pasted, zero included.
    f.window.pasteCodes({QStringLiteral("0778"), QStringLiteral("778"), QStringLiteral("0777")});
    QCOMPARE(f.tableNumbers().mid(5), QStringList({"777", "778"}));
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral("Nicht übernommen:\n778: Artikel bereits vorhanden\n"
                                        "0777: Artikel bereits vorhanden")});
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestFMStartEdit)
#include "tst_fmstartedit.moc"
