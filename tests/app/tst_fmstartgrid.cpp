/*
 * Tests of the FMStart window's filter grid, driven through a Fixture that stands in for the
 * server, the entry store, message boxes, the progress dialog, file dialog, print preview and
 * mouse pointer. The grid pulls rows lazily through TDBGrid1_ReadRows, which reads filter entries
 * from the server in blocks (PosLesenBlock) and keeps them in memory. Typed, picked and pasted
 * numbers are checked against the store, and a save sends deletions, then additions, then for
 * articles a hand-over to the tills, before the filter is read again. Export and print first read
 * every row still unread, then write or preview them. The helpers in the anonymous namespace read
 * rows the way the grid does, format the results and count the server's block reads from its call
 * log.
 */
#include "FMStartFixture.h"
#include "FilterKeeper.h"
#include "ui/MousePointer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

// The article filter type. It is used both as the type argument of showing() and as the prefix of
// store.known keys, which take the form type + number, such as "A777".
const QString A = QStringLiteral("A");

// Rows `first` to `first + count - 1` asked of the window, as the grid asks for them.
GridRowBuffer readRows(Fixture& f, const QVariant& start, qint32 offset, int count, qint32* position = nullptr)
{
    // The buffer has room for `count` rows of two columns, number then description; the window
    // fills only as many rows as it finds and sets rowCount to match.
    GridRowBuffer buffer = GridRowBuffer::ofSize(count, 2);
    // The window overwrites this by reference with the row position it reports. The data rows show
    // it as the start bookmark (none counting as 0) plus the offset: bookmark 4 with offset 2
    // gives 6.
    qint32 approximate = -1;
    // The position is copied out only when the caller passes a pointer, so most calls can ignore
    // it.
    f.window.TDBGrid1_ReadRows(buffer, start, offset, approximate);
    if (position)
        *position = approximate;
    return buffer;
}

// Turns each filled row into "number@bookmark", so "505@6" means entry 505 sits at bookmark 6.
// Only rowCount rows are read, never the buffer's full capacity, so a failed read comes out as an
// empty list.
QStringList numbersIn(const GridRowBuffer& buffer)
{
    QStringList result;
    for (int i = 0; i < buffer.rowCount; ++i)
        result.append(buffer.values[i][0] + u'@' + buffer.bookmarks[i].toString());
    return result;
}

// Started with `entries` article numbers from 500 on in filter 12, each with a
// description the server knows, shown and its first screen (64 rows) read.
void showingFirstScreen(Fixture& f, int entries)
{
    // Entry i gets number 500 + i and the description "Gießkanne <number> l"; exportOf and the
    // print test expect exactly these texts. The caller needs at least 64 entries, or the row
    // count check below fails.
    for (int i = 0; i < entries; ++i)
        f.store.known.insert(A + QString::number(500 + i), QStringLiteral("Gießkanne %1 l").arg(500 + i));
    f.showingUnread(entries);
    readRows(f, QVariant(), 1, 64);
    QCOMPARE(f.window.table().rowCount, 64);
}

// The export file of these article numbers, each with its description.
QByteArray exportOf(const Fixture& f, const QStringList& numbers)
{
    // The expected file opens with a fixed three-byte prefix, then one "number;description" line
    // per number, each ending in CR LF and encoded as UTF-8. Descriptions come from store.known
    // under A + number, so the expected bytes match what the store knows.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& number : numbers)
        bytes += (number + u';' + f.store.known.value(A + number) + QStringLiteral("\r\n")).toUtf8();
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker rather than empty bytes. That way an absent
    // file never matches an expected export, and the failure output says why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The server's block reads of filter entries, and the entries they asked for in all.
QStringList blockReads(const Fixture& f)
{
    // Each logged line ends with the count asked, as in "call Filter.Auswahl.PosLesenBlock(1, 12,
    // A, , 10)". Its arguments appear to be the connection, the filter number, the type, a start
    // key (empty for the first read) and the count.
    return f.server.lines(QStringLiteral("call Filter.Auswahl.PosLesenBlock"));
}

int entriesAskedFor(const Fixture& f)
{
    // Captures the last argument before the closing parenthesis: ", 5000)" gives 5000. A line that
    // does not match contributes toInt() of an empty capture, which is 0.
    static const QRegularExpression count(QStringLiteral(", (\\d+)\\)$"));
    int asked = 0;
    for (const QString& line : blockReads(f))
        asked += count.match(line).captured(1).toInt();
    return asked;
}

// Consecutive numbers as strings: numberList(500, 3) gives "500", "501", "502".
QStringList numberList(int first, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(QString::number(first + i));
    return result;
}

} // namespace

// Each slot is one Qt test; a slot ending in _data supplies the rows that QFETCH reads in the slot
// of the same name without the suffix.
class TestFMStartGrid : public QObject {
    Q_OBJECT

private slots:
    void readRows_servesRowsAndReadsOnlyAsFarAsAsked_data();
    void readRows_servesRowsAndReadsOnlyAsFarAsAsked();
    void readRows_keysAndApproximateCount();
    void readRows_serverError_showsTheBoxAndKeepsNoHalfRow();
    void readRows_fromAServerWithoutBlocks_failsAsAFailedRead();
    void readToTheEnd_inBlocks_holdsEveryEntryOnceInOrder();
    void blockAnswers_areSplitOrRefused_data();
    void blockAnswers_areSplitOrRefused();
    void checkCode_data();
    void checkCode();
    void writeRow_changesOnlyNewRows();
    void codeButton_data();
    void codeButton();
    void refusedPick_leavesTheRowAsItWas_data();
    void refusedPick_leavesTheRowAsItWas();
    void save_sendsDeletionsThenAdditionsThenTills_data();
    void save_sendsDeletionsThenAdditionsThenTills();
    void save_waitsForAnImport_data();
    void save_waitsForAnImport();
    void save_tellsWhatTheTillsGot_data();
    void save_tellsWhatTheTillsGot();
    void save_readsTheFilterAgainSoTheNextSaveSendsOnlyNewChanges();
    void save_failingHalfway_keepsEveryChangeAndARepeatCompletesIt();
    void save_whileItRuns_nothingElseChangesTheWindow();
    void unsavedChanges_areAskedForOnEveryWayOut_data();
    void unsavedChanges_areAskedForOnEveryWayOut();
    void changesGivenUp_forAFilterThatCouldNotBeShown_areNotAskedForAgain();
    void paste_addsTheGoodNumbersAndListsTheRefusedOnes();
    void hundredThousandRows_areShownEditedAndSaved();
    void export_ofAPartlyReadFilter_writesEveryRowInGridOrder();
    void export_cancelledWhileReading_stopsReadingAndWritesNothing();
    void export_afterAFailedRead_triesTheServerAgain();
    void export_losingTheServerMidRead_showsTheErrorBoxAndKeepsTheOldFile();
    void print_ofAPartlyReadFilter_showsEveryRowUnderTheFilterHeader();
    void output_whenAnotherFilterIsShownMeanwhile_stopsAndGivesNothing_data();
    void output_whenAnotherFilterIsShownMeanwhile_stopsAndGivesNothing();
    void export_whenAnotherFilterIsShownWhileWriting_writesTheFilterAsItWas();
};

// For each case, "asked" is the last target row, since one block reads from the start up to it,
// and "position" is the start bookmark plus the offset.
void TestFMStartGrid::readRows_servesRowsAndReadsOnlyAsFarAsAsked_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<int>("asked"); // entries asked of the server, in one block
    QTest::addColumn<int>("position");

    // Targets 1 to 10 of an empty filter: one block of 10 is asked for, the end comes back at
    // once, and nothing is served.
    QTest::newRow("empty filter: one call, nothing served")
        << 0 << QVariant() << 1 << 10 << QStringList() << 10 << 1;
    QTest::newRow("first screen: reads only what is asked")
        << 50 << QVariant() << 1 << 3 << QStringList{"500@1", "501@2", "502@3"} << 3 << 1;
    // Only 3 entries exist, but targets 1 to 5 ask for 5; the end answer adds no row.
    QTest::newRow("to the end: the last answer adds no row")
        << 3 << QVariant() << 1 << 5 << QStringList{"500@1", "501@2", "502@3"} << 5 << 1;
    // Bookmark 4 plus offset 2 gives targets 6 and 7, so entries 505 and 506 are served and 7
    // entries are asked for from the start.
    QTest::newRow("start bookmark and offset")
        << 10 << QVariant(4) << 2 << 2 << QStringList{"505@6", "506@7"} << 7 << 6;
    // Offset -1 with 4 rows gives targets -1, 0, 1 and 2; only 1 and 2 exist, so 2 entries are
    // asked for and the position stays -1.
    QTest::newRow("targets below 1 are skipped")
        << 5 << QVariant() << -1 << 4 << QStringList{"500@1", "501@2"} << 2 << -1;
    // Bookmark 1 with offset 0 gives targets 1 to 4; two entries exist, yet all 4 are asked for in
    // the one block.
    QTest::newRow("targets past the end are skipped")
        << 2 << QVariant(1) << 0 << 4 << QStringList{"500@1", "501@2"} << 4 << 1;
}

void TestFMStartGrid::readRows_servesRowsAndReadsOnlyAsFarAsAsked()
{
    QFETCH(int, entries);
    QFETCH(QVariant, start);
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(QStringList, served);
    QFETCH(int, asked);
    QFETCH(int, position);

    Fixture f;
    f.showingUnread(entries);

    qint32 approximate = 0;
    const GridRowBuffer buffer = readRows(f, start, offset, count, &approximate);

    QCOMPARE(numbersIn(buffer), served);
    QCOMPARE(approximate, position);
    // The whole range is covered by exactly one block read and never by single ArtPosLesen calls.
    // openHandles of 0 shows that every server object the read opened was released.
    QCOMPARE(blockReads(f).size(), 1);
    QCOMPARE(entriesAskedFor(f), asked);
    QVERIFY(f.server.lines(QStringLiteral("call Filter.Auswahl.ArtPosLesen")).isEmpty());
    QCOMPARE(f.server.openHandles, 0);
    // Asking again for the same rows is served from memory.
    f.server.log.clear();
    QCOMPARE(numbersIn(readRows(f, start, offset, count)), served);
    QVERIFY(f.server.lines(QStringLiteral("call ")).isEmpty());
}

// Key format and approxCount before and after the end of a 20-entry filter is reached.
void TestFMStartGrid::readRows_keysAndApproximateCount()
{
    Fixture f;
    f.showingUnread(20);

    readRows(f, QVariant(), 1, 10);
    QCOMPARE(f.grid.approxCount, 12.0); // 10 known, the end not yet
    QCOMPARE(f.grid.knownRows, 10);
    QCOMPARE(blockReads(f), QStringList{QStringLiteral("call Filter.Auswahl.PosLesenBlock(1, 12, A, , 10)")});
    // The key of a read row is its position key, a line feed and its number.
    QCOMPARE(f.window.table().InfoTabUid(1).toString(), QStringLiteral("1000\n500"));
    // InfoTabSw is false for a row read from the server; rows added in the window have it set, as
    // codeButton checks.
    QVERIFY(!f.window.table().InfoTabSw(1));

    // Targets 15 to 24 run past the 20 entries, so the end is found: the count becomes exact and
    // the table is marked fully fetched.
    readRows(f, QVariant(), 15, 10);
    QCOMPARE(f.grid.approxCount, 20.0);
    QCOMPARE(f.grid.knownRows, 20);
    QVERIFY(f.window.table().allFetched);
}

void TestFMStartGrid::readRows_serverError_showsTheBoxAndKeepsNoHalfRow()
{
    Fixture f;
    f.showingUnread(20);
    readRows(f, QVariant(), 1, 5);
    // The third argument is how many calls fail; save_waitsForAnImport shows this, where 3
    // failures lead to 4 calls. Here only the next block read fails.
    f.server.failWhen(QStringLiteral("call Filter.Auswahl.PosLesenBlock"), KorvexError(9003, QStringLiteral("weg")), 1);

    // Targets 4 to 8: rows 4 and 5 are already in memory from the first read and are still served;
    // the failed block adds none.
    const GridRowBuffer buffer = readRows(f, QVariant(), 4, 5);

    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].text.startsWith(QStringLiteral("Vorgang: FMStart.TDBGrid1_ReadRows")));
    QCOMPARE(numbersIn(buffer), QStringList({"503@4", "504@5"}));
    // The grid shows what was read as all there is, and scrolling asks no more.
    QCOMPARE(f.grid.approxCount, 5.0);
    // After the failure the known rows count as the whole filter, so reading rows 6 to 10 asks the
    // server nothing and shows no second box.
    f.server.log.clear();
    readRows(f, QVariant(), 6, 5);
    QVERIFY(f.server.lines(QStringLiteral("call ")).isEmpty());
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.server.openHandles, 0);
    // "Suchen" reads the filter again.
    f.window.BUSuch_Click();
    // "Suchen" clears that state: all 20 entries are read again.
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.window.table().rowCount, 20);
}

void TestFMStartGrid::readRows_fromAServerWithoutBlocks_failsAsAFailedRead()
{
    Fixture f;
    // The fake store then refuses block reads. The window must report this as a failed read; it
    // must not fall back to reading one entry per call.
    f.store.refuseBlocks = true;
    f.showingUnread(5);

    const GridRowBuffer buffer = readRows(f, QVariant(), 1, 3);

    QCOMPARE(buffer.rowCount, 0);
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].text.startsWith(QStringLiteral("Vorgang: FMStart.TDBGrid1_ReadRows")));
    // The message must carry the server's error number, which is checked as text.
    QVERIFY2(f.messages.shown[0].text.contains(QStringLiteral("5004")), qPrintable(f.messages.shown[0].text));
    // No entry is read one call at a time instead.
    QVERIFY(f.server.lines(QStringLiteral("call Filter.Auswahl.ArtPosLesen")).isEmpty());
    QCOMPARE(f.grid.approxCount, 0.0);
    QCOMPARE(f.server.openHandles, 0);
}

// With 2 * BlockEntries + 17 entries, the existing count of blocks (10, then two full blocks, then
// 7 with the end) makes BlockEntries 5000.
void TestFMStartGrid::readToTheEnd_inBlocks_holdsEveryEntryOnceInOrder()
{
    // The first screen, two blocks of the most the reader asks for, and the rest with the end.
    constexpr int Entries = 2 * FilterEntryReader::BlockEntries + 17;
    Fixture f;
    f.showingUnread(Entries);
    readRows(f, QVariant(), 1, 10);

    // fetchAllRows reads on from row 10 to the end in blocks of at most BlockEntries.
    QVERIFY(f.window.fetchAllRows());

    QCOMPARE(f.tableNumbers(), numberList(500, Entries));
    QVERIFY(f.window.table().allFetched);
    // Row n carries key 999 + n and number 499 + n, so the last row's key shows that no entry was
    // skipped or repeated at a block edge.
    QCOMPARE(f.window.table().InfoTabUid(Entries).toString(), QStringLiteral("%1\n%2").arg(999 + Entries).arg(499 + Entries));
    QCOMPARE(blockReads(f).size(), 4); // 10, then 5000, 5000 and the last 7 with the end
    QCOMPARE(f.grid.approxCount, double(Entries));
    QCOMPARE(f.server.openHandles, 0);
}

// A block alternates a cursor field and a row field, separated by '|'. A pair with an empty cursor
// and an empty row marks the end.
void TestFMStartGrid::blockAnswers_areSplitOrRefused_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("answers"); // "cursor/row" each; empty: refused (9004)
    // Two pairs give two answers, "1" with row "7\nA\n1" and "2" with row "8\nB\n2".
    QTest::newRow("two entries") << "1|7\nA\n1|2|8\nB\n2" << 2 << QStringList{"1/7\nA\n1", "2/8\nB\n2"};
    // "||" after an entry is the end pair, listed as "/".
    QTest::newRow("an entry and the end") << "1|7\nA\n1||" << 5 << QStringList{"1/7\nA\n1", "/"};
    QTest::newRow("the end alone") << "|" << 5 << QStringList{"/"};
    // An empty block counts as the end on its own.
    QTest::newRow("empty: the end") << "" << 5 << QStringList{"/"};
    // An odd number of fields leaves a cursor without a row, so the whole block is refused and no
    // answer is kept.
    QTest::newRow("a field short") << "1|7\nA\n1|2" << 5 << QStringList();
    // Any entry after the end pair is refused.
    QTest::newRow("an entry after the end") << "||1|7\nA\n1" << 5 << QStringList();
    // Two entries when 1 was asked for is refused as well.
    QTest::newRow("more than asked for") << "1|7\nA\n1|2|8\nB\n2" << 1 << QStringList();
}

void TestFMStartGrid::blockAnswers_areSplitOrRefused()
{
    QFETCH(QString, block);
    QFETCH(int, count);
    QFETCH(QStringList, answers);
    QStringList split;
    int error = 0;
    try {
        for (const FilterEntryReader::Answer& answer : FilterEntryReader::parseBlock(block, count))
            split.append(answer.cursor + u'/' + answer.row);
    } catch (const KorvexError& e) {
        error = e.number();
    }
    QCOMPARE(split, answers);
    // Every refused case must fail with the protocol-violation error; an accepted block must throw
    // nothing.
    QCOMPARE(error, answers.isEmpty() ? int(KorvexError::ProtocolViolation) : 0);
}

// Duplicates are decided from the grid alone, with no server call. Known and unknown numbers each
// cost one GetBezeich call, and an empty code is accepted without any call.
void TestFMStartGrid::checkCode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("serverCalls");

    QTest::newRow("A known") << "A" << "777" << false << "" << "Neu 777" << 1;
    QTest::newRow("A duplicate of a read row") << "A" << "100" << true << "Artikel bereits vorhanden" << "" << 0;
    // 555 was typed as a new row during setup, so typing it again counts as a duplicate of the
    // window's own unsaved row.
    QTest::newRow("A own new row re-typed") << "A" << "555" << true << "Artikel bereits vorhanden" << "" << 0;
    QTest::newRow("A unknown") << "A" << "999" << true << "Artikel nicht gespeichert" << "" << 1;
    QTest::newRow("K duplicate") << "K" << "100" << true << "Kunde bereits vorhanden" << "" << 0;
    QTest::newRow("K unknown") << "K" << "999" << true << "Kunde nicht gespeichert" << "" << 1;
    // For L the shown rows are 100 and 101; 101 proves that rows past the first are checked too.
    QTest::newRow("L duplicate") << "L" << "101" << true << "Lieferant bereits vorhanden" << "" << 0;
    QTest::newRow("L unknown") << "L" << "999" << true << "Lieferant nicht gespeichert" << "" << 1;
    // An empty code is accepted without a lookup, and the description stays empty.
    QTest::newRow("empty is accepted") << "A" << "" << false << "" << "" << 0;
}

void TestFMStartGrid::checkCode()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    QFETCH(QString, description);
    QFETCH(int, serverCalls);

    Fixture f;
    // Both numbers are known under the row's type, so the K and L rows find them too.
    f.store.known.insert(type + QStringLiteral("777"), QStringLiteral("Neu 777"));
    f.store.known.insert(type + QStringLiteral("555"), QStringLiteral("Neu 555"));
    f.showing(type, {"100", "101"});
    QVERIFY(f.typeNewRow(QStringLiteral("555")));
    // The log and the messages are cleared after setup, so only what CheckCode itself does is
    // counted.
    f.server.log.clear();
    f.messages.shown.clear();

    // The grid's current row holds the typed code and an empty description; an accepted code fills
    // column 1 with the server's description.
    f.grid.current = QStringList{typed, QString()};
    bool refused = false;
    // Column 0 is the code column. The flag is set only when the code is refused.
    f.window.TDBGrid1_CheckCode(0, QString(), refused);

    QCOMPARE(refused, cancel);
    QCOMPARE(f.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(f.messages.shown[0].title, QStringLiteral("KORVEX Listora"));
        QCOMPARE(f.messages.shown[0].icon, MsgIcon::Information);
        QCOMPARE(f.messages.shown[0].buttons, MsgButtons::Ok);
    }
    QCOMPARE(f.grid.current[1], description);
    const QStringList calls = f.server.lines(QStringLiteral("call Filter.Auswahl.GetBezeich"));
    QCOMPARE(calls.size(), serverCalls);
    if (serverCalls > 0)
        QCOMPARE(calls[0], QStringLiteral("call Filter.Auswahl.GetBezeich(1, %1, %2)").arg(type, typed));
    QCOMPARE(f.server.openHandles, 0);
}

void TestFMStartGrid::writeRow_changesOnlyNewRows()
{
    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showing(A, {"100"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));

    // Row 1 is the read entry 100 and row 2 the new entry 777; the same two-column change is
    // written to both.
    GridRowBuffer changed = GridRowBuffer::ofRow({QStringLiteral("888"), QStringLiteral("Anders")});
    f.window.TDBGrid1_WriteRow(changed, 1);
    f.window.TDBGrid1_WriteRow(changed, 2);

    QCOMPARE(f.tableNumbers(), QStringList({"100", "888"}));
    QCOMPARE(f.window.table().DatenTab(1, 1), QStringLiteral("Bez 100"));
    QCOMPARE(f.window.table().DatenTab(2, 1), QStringLiteral("Anders"));
    // Editing the read rows is not even offered.
    bool cancel = false;
    // cancel is not reset between the two calls, so the second check also proves that
    // BeforeEdit(0, …) sets it back to false itself.
    f.window.TDBGrid1_BeforeEdit(1, cancel);
    QVERIFY(cancel);
    f.window.TDBGrid1_BeforeEdit(0, cancel);
    QVERIFY(!cancel);
}

// "search" names the search the window launches for each type (ar, knr, lnr); "chosen" is what
// that search answers, and an empty answer means nothing was picked.
void TestFMStartGrid::codeButton_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("nothing chosen") << "A" << "" << "ar" << QStringList() << QStringList{"100"};
    QTest::newRow("article chosen") << "A" << "777" << "ar" << QStringList() << QStringList{"100", "777"};
    QTest::newRow("customer chosen") << "K" << "777" << "knr" << QStringList() << QStringList{"100", "777"};
    QTest::newRow("supplier chosen") << "L" << "777" << "lnr" << QStringList() << QStringList{"100", "777"};
    QTest::newRow("duplicate") << "K" << "100" << "knr" << QStringList{"Kunde bereits vorhanden"} << QStringList{"100"};
    QTest::newRow("unknown: no row") << "A" << "999" << "ar" << QStringList{"Artikel nicht gespeichert"}
                                     << QStringList{"100"};
}

void TestFMStartGrid::codeButton()
{
    QFETCH(QString, type);
    QFETCH(QString, chosen);
    QFETCH(QString, search);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);

    Fixture f;
    f.store.known.insert(type + QStringLiteral("777"), QStringLiteral("Gewählt"));
    f.showing(type, {"100"});
    // The fake launcher returns this number as the user's pick.
    f.launchers.answer = chosen;

    f.window.TDBGrid1_CodeButton(0);
    f.window.TDBGrid1_CodeButton(1); // only "Code" has the button

    QCOMPARE(f.launchers.searches, QStringList{search});
    QCOMPARE(f.messages.texts(), messages);
    QCOMPARE(f.tableNumbers(), rows);
    // "Speichern" becomes possible only when the pick added a row.
    QCOMPARE(f.BuSpeich.enabled, rows.size() == 2);
    if (rows.size() == 2) {
        QCOMPARE(f.window.table().DatenTab(2, 1), QStringLiteral("Gewählt"));
        QVERIFY(f.window.table().InfoTabSw(2));
    }
}

// Three ways a pick can fail: an unknown number, a duplicate, and a failed description lookup. The
// last case shows a server error box, so its message is not compared.
void TestFMStartGrid::refusedPick_leavesTheRowAsItWas_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("serverFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << "999" << false << "Artikel nicht gespeichert";
    QTest::newRow("duplicate") << "100" << false << "Artikel bereits vorhanden";
    QTest::newRow("server failed") << "777" << true << "";
}

void TestFMStartGrid::refusedPick_leavesTheRowAsItWas()
{
    QFETCH(QString, chosen);
    QFETCH(bool, serverFails);
    QFETCH(QString, message);
    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Gewählt"));
    f.showing(A, {"100"});
    f.launchers.answer = chosen;
    // Only the first GetBezeich call fails, the one the pick makes.
    if (serverFails)
        f.server.failWhen(QStringLiteral("call Filter.Auswahl.GetBezeich"), KorvexError(5008, QStringLiteral("weg")),
                          1);

    f.window.TDBGrid1_CodeButton(0);

    // The refused pick leaves the new-row line empty in both columns.
    QCOMPARE(f.grid.current, (QStringList{QString(), QString()}));
    if (!message.isEmpty())
        QCOMPARE(f.messages.texts(), QStringList{message});
    // "Drucken" commits the current row: nothing of the refused pick becomes an entry,
    // and the next save has nothing to send for it.
    f.messages.shown.clear();
    // BUDruck commits the current row first, as the print test shows; the row is still empty, so
    // nothing is added.
    f.window.BUDruck_Click();
    QCOMPARE(f.tableNumbers(), QStringList{"100"});
    f.window.BuSpeich_Click();
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")), QStringList());
    QCOMPARE(f.messages.texts(), QStringList());
}

// In every case, 101 at row 2 (key 1001) is deleted and 777 is added; 888 was added and deleted
// again, so nothing is sent for it.
void TestFMStartGrid::save_sendsDeletionsThenAdditionsThenTills_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("status");

    // Only article filters end with SortimentKassa, and only their status line mentions the tills.
    QTest::newRow("articles hand over to the tills")
        << "A"
        << QStringList{"call Filter.Auswahl.loeschen(1, 12, A, 1001, 101)",
                       "call Filter.Auswahl.speichern(1, 12, A, 777)",
                       "call Filter.Auswahl.SortimentKassa(1, 12)"}
        << "1 hinzugefügt, 1 entfernt – an die Kassen übergeben ";
    QTest::newRow("customers do not")
        << "K"
        << QStringList{"call Filter.Auswahl.loeschen(1, 12, K, 1001, 101)",
                       "call Filter.Auswahl.speichern(1, 12, K, 777)"}
        << "1 hinzugefügt, 1 entfernt";
    QTest::newRow("suppliers do not")
        << "L"
        << QStringList{"call Filter.Auswahl.loeschen(1, 12, L, 1001, 101)",
                       "call Filter.Auswahl.speichern(1, 12, L, 777)"}
        << "1 hinzugefügt, 1 entfernt";
}

void TestFMStartGrid::save_sendsDeletionsThenAdditionsThenTills()
{
    QFETCH(QString, type);
    QFETCH(QStringList, calls);
    QFETCH(QString, status);

    Fixture f;
    f.store.known.insert(type + QStringLiteral("777"), QStringLiteral("Neu"));
    f.store.known.insert(type + QStringLiteral("888"), QStringLiteral("Weg"));
    f.showing(type, {"100", "101", "102"});
    // Rows 1 to 3 are read entries; 888 becomes row 4 and 777 row 5.
    QVERIFY(f.typeNewRow(QStringLiteral("888")));
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.gridRow = 4; // an added row, removed again: nothing to send
    f.window.BULoe_Click();
    f.gridRow = 2;
    f.window.BULoe_Click();
    QVERIFY(f.BuSpeich.enabled);
    f.server.log.clear();
    // The pointer history is cleared, so the first state it records is the save's own hourglass.
    f.h.pointer.history.clear();

    f.window.BuSpeich_Click();

    QStringList sent;
    // The save reads the filter again afterwards, as a later test shows; its PosLesen reads are
    // dropped so only the changes sent are compared.
    for (const QString& line : f.server.lines(QStringLiteral("call Filter.Auswahl.")))
        if (!line.contains(QStringLiteral("PosLesen")))
            sent.append(line);
    QCOMPARE(sent, calls);
    QCOMPARE(f.store.numbers(type, QStringLiteral("12")), QStringList({"100", "102", "777"}));
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY2(f.status.text().startsWith(status), qPrintable(f.status.text()));
    QCOMPARE(f.h.pointer.current, Pointer::Arrow);
    // The hourglass is set first and the arrow restored at the end.
    QCOMPARE(f.h.pointer.history.first(), Pointer::Hourglass);
    QCOMPARE(f.visButtons(), QList<bool>({true, true, true, true}));
    QVERIFY(!f.BuSpeich.enabled);
    QCOMPARE(f.server.openHandles, 0);
}

void TestFMStartGrid::save_whileItRuns_nothingElseChangesTheWindow()
{
    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showing(A, {"100", "101"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.gridRow = 1;
    f.launchers.answer = QStringLiteral("777");
    // onProcess runs whenever the window lets events through. While isSaving() is true, each pass
    // tries every action a user could start and records whether the form stayed busy and closing
    // was refused.
    int passes = 0;
    bool busyWhileSaving = true;
    bool unloadRefused = true;
    f.h.events.onProcess = [&] {
        if (!f.window.isSaving())
            return;
        ++passes;
        // Must hold on every pass, not just one.
        busyWhileSaving = busyWhileSaving && f.form.busy;
        // Everything a user could start in the middle of the save.
        f.window.BULoe_Click();
        // A second save started from inside the first must not send anything again; the later
        // checks find exactly one speichern call.
        f.window.BuSpeich_Click();
        f.window.filttyp_Click();
        f.lifilter.setText(QStringLiteral("7"));
        f.window.lifilter_Click();
        f.window.BUSuch_Click();
        f.window.TDBGrid1_CodeButton(0);
        f.window.pasteCodes({QStringLiteral("101")});
        f.window.BUExport_Click();
        f.window.BUDruck_Click();
        bool cancel = false;
        // Closing during a save must be refused on each pass.
        f.window.Form_QueryUnload(cancel);
        unloadRefused = unloadRefused && cancel;
    };

    f.window.BuSpeich_Click();

    // More than one pass proves that events were processed more than once during the save, so the
    // actions were really tried mid-save.
    QVERIFY(passes > 1);
    QVERIFY(busyWhileSaving);
    QVERIFY(unloadRefused);
    QVERIFY(!f.form.busy);
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")).size(), 1);
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.loeschen")), QStringList());
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.SortimentKassa")).size(), 1);
    QCOMPARE(f.window.filterType(), A);
    QCOMPARE(f.filttyp.caption(), QStringLiteral("Artikelfilter"));
    QCOMPARE(f.lifilter.text(), QStringLiteral("12"));
    QCOMPARE(f.launchers.searches, QStringList());
    QCOMPARE(f.CommonDialog1.requests.size(), 0);
    QCOMPARE(f.preview.previews.size(), 0);
    QCOMPARE(f.messages.texts(), QStringList());
    // The grid shows what the save left on the server, and nothing waits for a save.
    f.h.events.onProcess = nullptr;
    // The hook is removed first so reading the rows back is not disturbed.
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "777"}));
    QVERIFY(!f.window.table().hasChanges());
}

// Each row names the call that answers 5024 three times. The first and last rows use the
// FilterKeeper setup, where the save is one aendern call; the middle row saves call by call.
void TestFMStartGrid::save_waitsForAnImport_data()
{
    QTest::addColumn<bool>("keepsCounts");
    QTest::addColumn<QString>("call");
    QTest::newRow("in one step") << true << QStringLiteral("call Filter.Auswahl.aendern");
    QTest::newRow("call by call") << false << QStringLiteral("call Filter.Auswahl.speichern");
    QTest::newRow("the hand-over") << true << QStringLiteral("call Filter.Auswahl.SortimentKassa");
}

// While an import writes, korvexd answers 5024: the client says that it waits and asks
// again until the save goes through; no error box, nothing lost.
void TestFMStartGrid::save_waitsForAnImport()
{
    QFETCH(bool, keepsCounts);
    QFETCH(QString, call);
    Fixture f;
    // The keeper is emplaced only for the one-step cases and lives to the end of the test, so it
    // covers the whole save.
    std::optional<FilterKeeper> keeper;
    if (keepsCounts)
        keeper.emplace(f);
    f.store.known.insert(A + QStringLiteral("777"), QStringLiteral("Neu"));
    f.showing(A, {"100"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // Three refusals, then the fourth call goes through.
    f.server.failWhen(call, KorvexError(5024, QStringLiteral("Ein Import schreibt gerade in die Datenbank")), 3);
    QStringList shown;
    // Collects each distinct status text seen while events are processed, so the waiting notice is
    // caught even though a later text replaces it.
    f.h.events.onProcess = [&] {
        if (!shown.contains(f.status.text()))
            shown.append(f.status.text());
    };

    f.window.BuSpeich_Click();

    QVERIFY2(shown.contains(QStringLiteral("Warte auf Import …")), qPrintable(shown.join(u'|')));
    // Three refused calls plus the one that succeeded.
    QCOMPARE(f.server.lines(call).size(), 4);
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), QStringList({"100", "777"}));
    QVERIFY2(f.status.text().startsWith(QStringLiteral("1 hinzugefügt, 0 entfernt – an die Kassen übergeben")),
             qPrintable(f.status.text()));
    QVERIFY(!f.window.table().hasChanges());
}

void TestFMStartGrid::save_tellsWhatTheTillsGot_data()
{
    QTest::addColumn<bool>("keepsCounts"); // the save in one step, or call by call
    QTest::addColumn<bool>("publish");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QString>("status");
    // Each way of saving gets three rows: published, nowhere to publish, and a hand-over that
    // failed; six rows in all.
    for (const bool keepsCounts : {false, true}) {
        const char* way = keepsCounts ? "in one step: " : "call by call: ";
        QTest::addRow("%spublished", way)
            << keepsCounts << true << false << "1 hinzugefügt, 0 entfernt – an die Kassen übergeben ";
        QTest::addRow("%skorvexd publishes nowhere: what was saved", way)
            << keepsCounts << false << false << "1 hinzugefügt, 0 entfernt";
        QTest::addRow("%spublishing failed", way)
            << keepsCounts << true << true << "1 hinzugefügt, 0 entfernt – nicht an die Kassen übergeben";
    }
}

void TestFMStartGrid::save_tellsWhatTheTillsGot()
{
    QFETCH(bool, keepsCounts);
    QFETCH(bool, publish);
    QFETCH(bool, fail);
    QFETCH(QString, status);

    Fixture f;
    std::optional<FilterKeeper> keeper;
    if (keepsCounts)
        keeper.emplace(f);
    // With publish false the fake server hands the filter to no till, and the status must say only
    // what was saved.
    f.store.tillsPublish = publish;
    f.store.known.insert(A + QStringLiteral("777"), QStringLiteral("Neu"));
    f.showing(A, {"100"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // Only the first SortimentKassa fails; the later hand-over from mSpeichern succeeds.
    if (fail) {
        f.server.failWhen(QStringLiteral("call Filter.Auswahl.SortimentKassa"),
                          KorvexError(5023, QStringLiteral("Ordner /srv/kassen/1: fehlt oder ist kein Ordner")), 1);
    }

    f.window.BuSpeich_Click();

    // With the keeper the save is exactly one aendern call; without it there is none.
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.aendern")).size(), keepsCounts ? 1 : 0);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), QStringList({"100", "777"}));
    if (fail) {
        QCOMPARE(f.messages.shown.size(), 1);
        QVERIFY2(f.messages.texts().constFirst().contains(QStringLiteral("/srv/kassen/1")),
                 qPrintable(f.messages.texts().constFirst()));
        QCOMPARE(f.status.text(), status);
    } else {
        QVERIFY(f.messages.shown.isEmpty());
        // A published status is matched by its start, since more text may follow; an unpublished
        // one must match exactly, so no hand-over note sneaks in.
        QVERIFY2(publish ? f.status.text().startsWith(status) : f.status.text() == status, qPrintable(f.status.text()));
    }
    // Saved either way: the grid shows the server's entries, nothing is left to send;
    // but the tills lack them, "Speichern" stays possible and hands the filter over.
    QVERIFY(!f.window.table().hasChanges());
    // After a failed hand-over, Speichern stays enabled with no changes left to send, so the user
    // can retry the hand-over alone.
    QCOMPARE(f.BuSpeich.enabled, fail);
    if (!fail)
        return;
    // The menu entry saves too: with nothing to send it only hands the filter over again, a second
    // SortimentKassa.
    f.window.mSpeichern_Click();
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.SortimentKassa")).size(), 2);
    QVERIFY2(f.status.text().startsWith(QStringLiteral("Nichts zu speichern – an die Kassen übergeben")),
             qPrintable(f.status.text()));
    QVERIFY(!f.BuSpeich.enabled);
}

void TestFMStartGrid::save_readsTheFilterAgainSoTheNextSaveSendsOnlyNewChanges()
{
    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showing(A, {"100"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.window.BuSpeich_Click();

    // The grid now shows the server's entries: the added one with its key.
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.tableNumbers(), QStringList({"100", "777"}));
    // After the reread, 777 is a server row (flag false) and has a position key, so deleting it
    // can be sent.
    QVERIFY(!f.window.table().InfoTabSw(2));
    QVERIFY(!f.window.table().InfoTabUid(2).toString().isEmpty());
    QVERIFY(!f.window.table().hasChanges());

    // Removing it again now reaches the server, and nothing earlier is sent twice.
    f.gridRow = 2;
    // Deleting the now-saved 777 must become a loeschen call, not an undo of the earlier addition.
    f.window.BULoe_Click();
    f.server.log.clear();
    f.window.BuSpeich_Click();
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")).size(), 0);
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.loeschen")).size(), 1);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), QStringList{"100"});

    // Nothing to save: said so; the tills still get the article filter.
    f.window.BuSpeich_Click();
    QVERIFY2(f.status.text().startsWith(QStringLiteral("Nichts zu speichern – an die Kassen übergeben")),
             qPrintable(f.status.text()));
    // Each of the three saves handed the article filter to the tills, even the one with nothing to
    // save.
    QCOMPARE(f.store.tillHandovers, 3);
}

void TestFMStartGrid::save_failingHalfway_keepsEveryChangeAndARepeatCompletesIt()
{
    Fixture f;
    // Numbers 700 to 705 are known and typed as six new rows; then row 1 (100) is deleted.
    for (const QString& number : numberList(700, 6))
        f.store.known.insert(A + number, QStringLiteral("Neu ") + number);
    f.showing(A, {"100", "101"});
    for (const QString& number : numberList(700, 6))
        QVERIFY(f.typeNewRow(number));
    f.gridRow = 1;
    f.window.BULoe_Click();
    // The server goes away after three additions.
    int additions = 0;
    // The previous handler is kept so the wrapper can pass every other call on to it.
    auto answer = f.server.onCall;
    f.server.onCall = [&](const QString& className, const QString& method,
                          const QVariantList& args) -> std::optional<QVariant> {
        // Only the fourth speichern throws. The repeat save's speichern calls come fifth to tenth,
        // so they all go through.
        if (method == QStringLiteral("speichern") && ++additions == 4)
            throw KorvexError(9003, QStringLiteral("Verbindung verloren"));
        return answer(className, method, args);
    };

    f.window.BuSpeich_Click();

    // The message names the failed number and its place: 703 is the 4th of 6.
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY2(f.messages.shown[0].text.contains(QStringLiteral("speichern 703 (4 von 6)")),
             qPrintable(f.messages.shown[0].text));
    QVERIFY(f.BuSpeich.enabled);
    QCOMPARE(f.h.pointer.current, Pointer::Arrow);
    QCOMPARE(f.visButtons(), QList<bool>({true, true, true, true}));
    // The table keeps all six additions and the deletion, including those the server already took.
    QCOMPARE(f.window.table().unsavedRows(), 6);
    QCOMPARE(f.window.table().deletedCount, 1);
    // The deletion of 100 went first, then 700 to 702; 703 failed.
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), QStringList({"101", "700", "701", "702"}));
    QCOMPARE(f.server.openHandles, 0);

    // Saving again sends everything once more; the server takes each change once.
    f.window.BuSpeich_Click();
    // Still one box: the repeat raised no error, even for the changes the server already held.
    QCOMPARE(f.messages.shown.size(), 1);
    // Each number appears once, so resending 700 to 702 added no duplicates.
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")), QStringList({"101", "700", "701", "702", "703", "704", "705"}));
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.tableNumbers(), f.store.numbers(A, QStringLiteral("12")));
    QVERIFY(!f.window.table().hasChanges());
}

void TestFMStartGrid::unsavedChanges_areAskedForOnEveryWayOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("saved");

    // Five ways out times three answers: 15 rows.
    for (const char* way : {"type", "selection", "suchen", "login", "close"}) {
        QTest::addRow("%s: Abbrechen stays", way) << QString::fromLatin1(way) << MsgAnswer::Cancel << false << false;
        QTest::addRow("%s: Nein leaves", way) << QString::fromLatin1(way) << MsgAnswer::No << true << false;
        QTest::addRow("%s: Ja saves and leaves", way) << QString::fromLatin1(way) << MsgAnswer::Yes << true << true;
    }
}

void TestFMStartGrid::unsavedChanges_areAskedForOnEveryWayOut()
{
    QFETCH(QString, way);
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, left);
    QFETCH(bool, saved);

    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showing(A, {"100"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // The one queued answer to "Änderungen speichern?".
    f.messages.answers = {answer};

    // "stayed" is judged per way: the type is unchanged, the selection box shows 12 again, no
    // sign-in was shown, or closing was cancelled.
    bool stayed = false;
    if (way == QStringLiteral("type")) {
        f.window.filttyp_Click();
        stayed = f.window.filterType() == A;
    } else if (way == QStringLiteral("selection")) {
        f.lifilter.setText(QStringLiteral("7"));
        f.window.lifilter_Click();
        stayed = f.lifilter.text() == QStringLiteral("12");
    } else if (way == QStringLiteral("suchen")) {
        f.lifilter.setText(QStringLiteral("30"));
        f.window.BUSuch_Click();
        stayed = f.lifilter.text() == QStringLiteral("12");
    } else if (way == QStringLiteral("login")) {
        f.window.mLogin_Click();
        stayed = f.signInShown == 0;
    } else {
        bool cancel = false;
        f.window.Form_QueryUnload(cancel);
        stayed = cancel;
    }

    // Exactly one question, whatever the way out.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].text, QStringLiteral("Änderungen speichern?"));
    QCOMPARE(f.messages.shown[0].buttons, MsgButtons::YesNoCancel);
    // Yes and No both leave; only Cancel stays.
    QCOMPARE(!stayed, left);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")).contains(QStringLiteral("777")), saved);
    // Saved into the filter that was shown, never into the one picked next.
    QVERIFY(!f.store.numbers(A, QStringLiteral("7")).contains(QStringLiteral("777")));
    QVERIFY(!f.store.numbers(A, QStringLiteral("30")).contains(QStringLiteral("777")));
    if (!left)
        QCOMPARE(f.window.table().unsavedRows(), 1);
}

void TestFMStartGrid::changesGivenUp_forAFilterThatCouldNotBeShown_areNotAskedForAgain()
{
    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showing(A, {"100"});
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // The connection is dropped and every reconnect fails, so the next filter cannot be shown.
    f.h.api.Disconnect();
    f.server.failWhen(QStringLiteral("connect"), KorvexError(9003, QStringLiteral("Verbindung verloren")));
    // Answering No gives up the change to 777.
    f.messages.answers = {MsgAnswer::No};

    f.lifilter.setText(QStringLiteral("7"));
    f.window.lifilter_Click();

    QCOMPARE(f.messages.shown.size(), 2); // the question, then the connection's error
    QCOMPARE(f.messages.shown[0].text, QStringLiteral("Änderungen speichern?"));
    QVERIFY(!f.window.table().hasChanges());
    QVERIFY(!f.window.table().holdsCode(QStringLiteral("777")));
    // The given-up changes are gone, so Suchen asks no question and only the connection error
    // appears.
    f.window.BUSuch_Click();
    QCOMPARE(f.messages.shown.size(), 3); // the connection's error only, no question
    QVERIFY(f.messages.shown[2].text.startsWith(QStringLiteral("Vorgang: FMStart.filter_inh ")));
    QVERIFY(!f.store.numbers(A, QStringLiteral("12")).contains(QStringLiteral("777")));
}

void TestFMStartGrid::paste_addsTheGoodNumbersAndListsTheRefusedOnes()
{
    Fixture f;
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu 777"));
    f.store.known.insert(QStringLiteral("A778"), QStringLiteral("Neu 778"));
    f.showing(A, {"100"});

    // Text after a tab and surrounding spaces are dropped, giving 777 and 778. 100 is already
    // shown; 999 is unknown; the second 777 repeats a number this paste just added; "abc" is not a
    // number. The empty line is skipped without any message.
    f.window.pasteCodes({"777\tGießkanne", "100", "999", " 778 ", "777", "abc", ""});

    QCOMPARE(f.tableNumbers(), QStringList({"100", "777", "778"}));
    QVERIFY(f.window.table().InfoTabSw(2));
    QCOMPARE(f.window.table().DatenTab(3, 1), QStringLiteral("Neu 778"));
    QVERIFY(f.BuSpeich.enabled);
    // The refusals come in one box, in the order they were pasted.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Nicht übernommen:\n100: Artikel bereits vorhanden\n"
                                                            "999: Artikel nicht gespeichert\n"
                                                            "777: Artikel bereits vorhanden\nabc: keine Nummer")});
    QCOMPARE(f.status.text(), QStringLiteral("2 eingefügt"));
    // All pasted numbers are checked through one server object.
    QCOMPARE(f.server.lines(QStringLiteral("new Filter.Auswahl")).size(), 1); // one object for the whole paste
    // The two added rows count as known rows alongside the one read row.
    QCOMPARE(f.grid.knownRows, 3);
}

void TestFMStartGrid::hundredThousandRows_areShownEditedAndSaved()
{
    Fixture f;
    // Numbers 100000 to 199999 in rows 1 to 100000.
    const QStringList numbers = numberList(100000, 100000);
    f.store.known.insert(QStringLiteral("A99999"), QStringLiteral("Neu"));
    f.showing(A, numbers);
    QCOMPARE(f.window.table().rowCount, 100000);
    QCOMPARE(f.grid.knownRows, 100000);
    // Targets 99999 to 100003: only the last two rows exist.
    QCOMPARE(numbersIn(readRows(f, QVariant(), 99999, 5)), QStringList({"199998@99999", "199999@100000"}));

    QVERIFY(!f.typeNewRow(QStringLiteral("150000"))); // a duplicate far down the list
    QVERIFY(f.typeNewRow(QStringLiteral("99999")));
    // Row 40000 holds number 100000 + 39999 = 139999, with key 999 + 40000 = 1000 + 39999.
    f.gridRow = 40000;
    f.window.BULoe_Click();
    f.server.log.clear();
    f.window.BuSpeich_Click();

    // Exactly one deletion and one addition are sent, however long the list is.
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.loeschen")),
             QStringList{QStringLiteral("call Filter.Auswahl.loeschen(1, 12, A, %1, 139999)").arg(1000 + 39999)});
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")),
             QStringList{QStringLiteral("call Filter.Auswahl.speichern(1, 12, A, 99999)")});
    // One removed, one added: the size stays 100000.
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")).size(), 100000);
}

void TestFMStartGrid::export_ofAPartlyReadFilter_writesEveryRowInGridOrder()
{
    constexpr int Entries = 1234;
    Fixture f;
    showingFirstScreen(f, Entries);
    f.store.known.insert(QStringLiteral("A99999"), QStringLiteral("Weiß & Söhne"));
    QVERIFY(f.typeNewRow(QStringLiteral("99999"))); // added after the rows read, not saved
    f.gridRow = 2;
    QVERIFY(f.grid.deleteSelectedRows()); // 501 goes
    QTemporaryDir dir;
    // The fake file dialog answers this path.
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("filter.csv"));
    f.server.log.clear();
    f.grid.calls.clear();

    f.window.BUExport_Click();

    // Rows 1 to 64 are 500 to 563, less 501; then the added 99999; then the 1170 unread entries
    // 564 to 1733.
    const QStringList inGridOrder =
        QStringList{QStringLiteral("500")} + numberList(502, 62) + QStringList{QStringLiteral("99999")}
        + numberList(564, Entries - 64);
    QCOMPARE(fileBytes(f.CommonDialog1.answer), exportOf(f, inGridOrder));
    QCOMPARE(f.tableNumbers(), inGridOrder);
    // Only the rows not read yet were asked for, from where the first screen ended (the
    // key of entry 64), and the grid shows them all.
    QCOMPARE(blockReads(f), QStringList{QStringLiteral("call Filter.Auswahl.PosLesenBlock(1, 12, A, 1063, %1)")
                                            .arg(FilterEntryReader::BlockEntries)});
    // One block from key 1063 (999 + 64) covers the remaining 1170 entries, since that is fewer
    // than BlockEntries.
    QVERIFY(f.window.table().allFetched);
    QCOMPARE(f.grid.knownRows, Entries);
    // The grid is refreshed once after the read and never committed.
    QCOMPARE(f.grid.calls, QStringList{QStringLiteral("refresh")});
    QCOMPARE(f.progress.labels.value(0), QStringLiteral("Die Einträge des Filters werden gelesen ..."));
    QVERIFY(!f.progress.open);
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(f.BUExport.enabled);
    // The export saves nothing: the changes still wait for "Speichern".
    QCOMPARE(f.window.table().unsavedRows(), 1);
    QCOMPARE(f.window.table().deletedCount, 1);
    QVERIFY(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")).isEmpty());
}

void TestFMStartGrid::export_cancelledWhileReading_stopsReadingAndWritesNothing()
{
    // Four full blocks after the first screen would be needed to reach the end.
    constexpr int Entries = 4 * FilterEntryReader::BlockEntries;
    Fixture f;
    showingFirstScreen(f, Entries);
    QTemporaryDir dir;
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("filter.csv"));
    // The fake progress dialog reports a cancel at its second step.
    f.progress.cancelAtStep = 2;
    f.server.log.clear();

    f.window.BUExport_Click();

    // Nothing is written, not even a partial file.
    QVERIFY(!QFile::exists(f.CommonDialog1.answer));
    // The reading stopped at the cancelled step, long before the end.
    const int read = f.window.table().rowCount;
    // The first screen plus the two full blocks read before the cancel.
    QCOMPARE(read, 64 + 2 * FilterEntryReader::BlockEntries);
    QCOMPARE(blockReads(f).size(), 2);
    // Every entry asked for was read; none were asked for again.
    QCOMPARE(entriesAskedFor(f), read - 64);
    QCOMPARE(f.progress.steps, 2);
    QVERIFY(!f.window.table().allFetched);
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(f.BUExport.enabled);
    QCOMPARE(f.server.openHandles, 0);
    // A cancel is no failure: scrolling reads on.
    QCOMPARE(numbersIn(readRows(f, QVariant(), read + 1, 2)),
             (QStringList{QStringLiteral("%1@%2").arg(500 + read).arg(read + 1),
                          QStringLiteral("%1@%2").arg(501 + read).arg(read + 2)}));
}

void TestFMStartGrid::export_losingTheServerMidRead_showsTheErrorBoxAndKeepsTheOldFile()
{
    Fixture f;
    showingFirstScreen(f, 3 * FilterEntryReader::BlockEntries);
    QTemporaryDir dir;
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("filter.csv"));
    {
        // An existing file holds "ALT\r\n" so the test can check it survives the failure.
        QFile old(f.CommonDialog1.answer);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ALT\r\n");
    }
    // The connection goes after the first step of rows.
    f.progress.onStep = [&f] {
        if (f.progress.steps == 1)
            f.server.failWhen(QStringLiteral("call Filter.Auswahl.PosLesenBlock"),
                              KorvexError(KorvexError::ConnectionLost, QStringLiteral("Verbindung zum Server verloren")));
    };

    f.window.BUExport_Click();

    QCOMPARE(f.messages.shown.size(), 1);
    const FakeMessageBox::Shown& box = f.messages.shown.constFirst();
    QCOMPARE(box.title, QStringLiteral("Caché Zugriffsfehler"));
    QVERIFY2(box.text.contains(QStringLiteral("Verbindung zum Server verloren")), qPrintable(box.text));
    // The old file is untouched and no other file is left in the folder.
    QCOMPARE(fileBytes(f.CommonDialog1.answer), QByteArray("ALT\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("filter.csv")});
    // The first block's rows stay in the grid, but the filter is not marked fully read.
    QVERIFY(f.window.table().rowCount > 64);
    QVERIFY(!f.window.table().allFetched);
    QVERIFY(f.BUExport.enabled);
    QCOMPARE(f.h.pointer.current, Pointer::Default);
    QVERIFY(!f.progress.open);
    QCOMPARE(f.server.openHandles, 0);
}

void TestFMStartGrid::export_afterAFailedRead_triesTheServerAgain()
{
    Fixture f;
    showingFirstScreen(f, 100);
    // One failed block read, met when scrolling past row 64.
    f.server.failWhen(QStringLiteral("call Filter.Auswahl.PosLesenBlock"), KorvexError(9003, QStringLiteral("weg")), 1);
    // Targets 65 to 69 lie beyond the first screen, so this read reaches the server and fails.
    readRows(f, QVariant(), 65, 5); // scrolling meets the lost server once
    QCOMPARE(f.messages.shown.size(), 1);
    QTemporaryDir dir;
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("filter.csv"));

    f.window.BUExport_Click();

    // The export reads past the earlier failure and writes all 100 entries, with no second error
    // box.
    QCOMPARE(fileBytes(f.CommonDialog1.answer), exportOf(f, numberList(500, 100)));
    QCOMPARE(f.messages.shown.size(), 1);
}

void TestFMStartGrid::print_ofAPartlyReadFilter_showsEveryRowUnderTheFilterHeader()
{
    Fixture f;
    showingFirstScreen(f, 300);
    f.grid.calls.clear();

    f.window.BUDruck_Click();

    QCOMPARE(f.preview.previews.size(), 1);
    const FakePrintPreview::Shown& shown = f.preview.previews.constFirst();
    // The header must start with the program name, the filter type and the till line; the date
    // that follows varies, so only the prefix is checked.
    QVERIFY2(shown.header.startsWith(QStringLiteral("KORVEX   Artikelfilter      KASSE                 Datum: ")),
             qPrintable(shown.header));
    // All 300 rows are printed, though only 64 were read when printing started.
    QCOMPARE(shown.rows.size(), 300);
    QCOMPARE(shown.rows.value(0), (QStringList{QStringLiteral("500"), QStringLiteral("Gießkanne 500 l")}));
    QCOMPARE(shown.rows.value(299), (QStringList{QStringLiteral("799"), QStringLiteral("Gießkanne 799 l")}));
    // The current row is handed over first (an empty new-row line adds nothing).
    QCOMPARE(f.grid.calls, (QStringList{QStringLiteral("commit"), QStringLiteral("refresh")}));
    // The rows read for printing stay in the grid.
    QCOMPARE(f.window.table().rowCount, 300);
    QVERIFY(f.BUDruck.enabled);
    QVERIFY(f.messages.shown.isEmpty());
}

void TestFMStartGrid::output_whenAnotherFilterIsShownMeanwhile_stopsAndGivesNothing_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("other"); // the filter shown while the rows are read
    // Filter 7 is shown while the rows are being read.
    QTest::newRow("export, another filter") << false << "7";
    QTest::newRow("print, another filter") << true << "7";
    // Showing the same filter 12 again also counts as a change: what was read belongs to the
    // earlier showing.
    QTest::newRow("export, the same filter shown afresh") << false << "12";
}

void TestFMStartGrid::output_whenAnotherFilterIsShownMeanwhile_stopsAndGivesNothing()
{
    QFETCH(bool, print);
    QFETCH(QString, other);
    Fixture f;
    // Filter 7 holds three entries, 9000 to 9002.
    for (int i = 0; i < 3; ++i)
        f.store.add(QStringLiteral("A"), QStringLiteral("7"), QString::number(9000 + i));
    // Filter 12 holds 1000 entries, with 64 read; the rest must still be read when output starts.
    showingFirstScreen(f, 1000);
    QTemporaryDir dir;
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("filter.csv"));
    // The window's events run during a progress step: there the user shows a filter.
    f.progress.onStep = [&f, other] {
        // Acts only in the first step, while rows are still being read.
        if (f.progress.steps != 1)
            return;
        // Showing a filter from inside the step runs the window's normal lifilter handling.
        f.lifilter.setText(other);
        f.window.lifilter_Click();
    };

    if (print)
        f.window.BUDruck_Click();
    else
        f.window.BUExport_Click();

    // The rows read are not all of the filter the work began with: nothing is written or
    // printed, and the reading stopped at once.
    QCOMPARE(f.progress.steps, 1);
    // Neither the file nor a preview comes into being.
    QVERIFY(!QFile::exists(f.CommonDialog1.answer));
    QVERIFY(f.preview.previews.isEmpty());
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(f.BUExport.enabled);
    QVERIFY(f.BUDruck.enabled);
    QCOMPARE(f.h.pointer.current, Pointer::Default);
    QVERIFY(!f.progress.open);
    // The grid shows the other filter as the user asked, only as far as it was read.
    QCOMPARE(f.lifilter.text(), other);
    // The newly shown filter, 7 or 12 afresh, holds only its first screen at most.
    QVERIFY(f.window.table().rowCount <= 64);
}

void TestFMStartGrid::export_whenAnotherFilterIsShownWhileWriting_writesTheFilterAsItWas()
{
    Fixture f;
    // Filter 7 has one entry, 9000.
    f.store.add(QStringLiteral("A"), QStringLiteral("7"), QStringLiteral("9000"));
    showingFirstScreen(f, 1200);
    // All 1200 rows are read first, so the export's progress steps are all writing steps.
    QVERIFY(f.window.fetchAllRows());
    QTemporaryDir dir;
    f.CommonDialog1.answer = dir.filePath(QStringLiteral("filter.csv"));
    // Every row is read: the steps are those of the writing, and in the first one the
    // user shows filter 7.
    f.progress.onStep = [&f] {
        // Acts only in the first writing step.
        if (f.progress.steps != 1)
            return;
        // Confirms that the step belongs to the writing, not to reading.
        QCOMPARE(f.progress.labels.constLast(), QStringLiteral("Die Datei wird geschrieben ..."));
        f.lifilter.setText(QStringLiteral("7"));
        f.window.lifilter_Click();
    };

    f.window.BUExport_Click();

    QVERIFY(f.progress.steps > 1);
    // The file still holds all 1200 entries of filter 12, as they were when writing began.
    QCOMPARE(fileBytes(f.CommonDialog1.answer), exportOf(f, numberList(500, 1200)));
    QVERIFY(f.messages.shown.isEmpty());
}

// Runs the tests with a non-GUI application object; the window's widgets are fakes of the fixture.
QTEST_GUILESS_MAIN(TestFMStartGrid)
#include "tst_fmstartgrid.moc"
