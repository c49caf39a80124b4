/*
 * Tests FMServer, the server dialog's handlers, on a SigninFixture with fake controls and fake
 * server objects. Helpers in the anonymous namespace seed list rows and KX.KassaSW objects, and
 * pick a row through ctList_Click. Further helpers check question boxes and the editable state of
 * the connection boxes, and check that a handler gave its connection use back. The tests follow
 * the dialog through its initial locked state, loading the list on first show, and picking an
 * entry into the boxes. They go on through the right-button menu storing the standard server, and
 * the two-click edit that asks, then saves on the standard server and takes the edited data over.
 * The last test covers the idle timer that disconnects.
 */
#include "SigninFixture.h"
#include "protocol/ErrorNumber.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::FMServer;
using korvex::KorvexError;
using korvex::MsgAnswer;
using korvex::MsgButtons;
using korvex::MsgIcon;
using korvex::test::SigninFixture;

namespace {

// Expected backColor values of a locked box and an editable box, compared as raw colour numbers.
constexpr quint32 ButtonFace = 0x8000000F;
constexpr quint32 WindowBackground = 0x80000005;

// Properties of one KX.KassaSW object. FIL, PORT and NAMESPACE are fixed, and sys_ID defaults to
// the id as a number unless a test passes another value, such as an out-of-range or text id.
QVariantMap entry(const QString& id, const QString& firma, const QString& ip, const QVariant& sysId = {})
{
    return {{u"Firma"_s, firma},   {u"FIL"_s, u"3"_s},           {u"ip"_s, ip},
            {u"PORT"_s, u"1972"_s}, {u"NAMESPACE"_s, u"USER"_s}, {u"sys_ID"_s, sysId.isValid() ? sysId : QVariant(id.toLongLong())}};
}

// Three rows, the third without ";" (its whole text is the id).
void listThreeEntries(SigninFixture& f)
{
    // The rows are set on the list directly, without Form_Load, so ConnStrg is never queried; only
    // the objects a pick opens are needed.
    f.ctList.rows = {u"1;Zentrale"_s, u"2;Filiale Nord"_s, u"7"_s};
    f.h.db.addObject(u"KX.KassaSW"_s, u"1"_s, entry(u"1"_s, u"1"_s, u"10.0.0.1"_s));
    f.h.db.addObject(u"KX.KassaSW"_s, u"2"_s, entry(u"2"_s, u"2"_s, u"10.0.0.2"_s));
    f.h.db.addObject(u"KX.KassaSW"_s, u"7"_s, entry(u"7"_s, u"7"_s, u"10.0.0.7"_s));
}

void pick(SigninFixture& f, int row)
{
    f.ctList.selected = {row};
    f.server.ctList_Click();
}

// Signed on as an administrator, the standard server 10.0.0.1 stored, its entry 3 listed
// and picked, and editing allowed: the next click on "Ändern" saves (when answered Yes).
void editPickedEntry(SigninFixture& f)
{
    // Each step needs the one before: editing needs a signed-on administrator, the save needs a
    // stored standard server, and Form_Load must list the entry before row 0 can be picked.
    f.signedOn();
    f.storeStandardServer(u"10.0.0.1"_s);
    f.addEntry(u"3"_s, u"Kasse"_s, entry(u"3"_s, u"1"_s, u"10.0.0.1"_s));
    f.server.Form_Load();
    pick(f, 0);
    // Two Yes answers are queued: the first allows changes on this click, and the second confirms
    // the save on the caller's next click.
    f.h.messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    f.clickEdit();
}

QStringList boxTexts(const SigninFixture& f)
{
    return {f.BSERVERIP.text(), f.BPORT.text(), f.BFIRMA.text(), f.BFIL.text(), f.BNAMESPACE.text(), f.BWJ.text()};
}

// A Yes/No question of the edit button, without icon.
void verifyQuestion(const korvex::test::FakeMessageBox::Shown& box, const QString& text)
{
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, u"Anmeldung an Caché"_s);
    QCOMPARE(box.buttons, MsgButtons::YesNo);
    QCOMPARE(box.icon, MsgIcon::None);
}

// The five connection boxes open for editing or locked; "WJ:" is never opened.
void verifyEditable(const SigninFixture& f, bool editable)
{
    // Only these five boxes change with the edit state, and their colour must change together with
    // the enabled flag.
    for (const auto* box : {&f.BSERVERIP, &f.BPORT, &f.BFIRMA, &f.BFIL, &f.BNAMESPACE}) {
        QCOMPARE(box->isEnabled(), editable);
        QCOMPARE(box->backColor(), editable ? WindowBackground : ButtonFace);
    }
    QVERIFY(!f.BWJ.isEnabled());
}

// The connection use came back (so the idle timer runs) and no server object stays open.
void verifyIdle(const SigninFixture& f)
{
    QCOMPARE(f.h.session.AccessDepth, 0);
    QVERIFY(f.Lock.isEnabled());
    // No open handles are left, so every object the handler opened was also closed, on failure
    // too.
    QCOMPARE(f.h.db.openHandles, 0);
}

// The failure went to the error box under `context` and the handler ended with its
// "Ende mit Fehler" entry, leaving the connection idle.
void verifyReported(const SigninFixture& f, const QString& context, const QString& procedure)
{
    QVERIFY(!f.h.messages.shown.isEmpty());
    QCOMPARE(f.h.messages.shown.last().title, u"Caché Zugriffsfehler"_s);
    // The text starts with the Vorgang line naming the failed step, ended by CR LF; the rest is
    // not checked.
    QVERIFY(f.h.messages.shown.last().text.startsWith(u"Vorgang: "_s + context + u".\r\n"_s));
    QCOMPARE(f.h.trace.entries(procedure), QStringList({u"Start;;0"_s, u"Ende mit Fehler;;0"_s}));
    verifyIdle(f);
}

} // namespace

class TestFMServer : public QObject {
    Q_OBJECT

private slots:
    void startsLockedWithTheFormTexts();
    void loadListsEntriesAndForgetsThePick();
    void loadHappensAtFirstShowOnly();
    void unreachableFirstStartShowsOnlyTheConnectMessage();
    void loadFailureReportsAndGivesTheConnectionBack_data();
    void loadFailureReportsAndGivesTheConnectionBack();
    void failedLoadIsReadAgainOnceConnected();
    void clickOnEmptyListOnlyTraces();
    void pickFillsTheBoxesFromTheFirstSelectedRow_data();
    void pickFillsTheBoxesFromTheFirstSelectedRow();
    void failedPickKeepsTheOldId_data();
    void failedPickKeepsTheOldId();
    void objektIdByte_data();
    void objektIdByte();
    void onlyTheRightButtonOpensTheMenu_data();
    void onlyTheRightButtonOpensTheMenu();
    void menuStoresThroughThePopUp();
    void menuIndexOtherThanZeroOnlyTraces_data();
    void menuIndexOtherThanZeroOnlyTraces();
    void sichernWritesTheShownDataInOrder_data();
    void sichernWritesTheShownDataInOrder();
    void askingToEdit_data();
    void askingToEdit();
    void editingNeedsASignedOnAdministrator_data();
    void editingNeedsASignedOnAdministrator();
    void saveRefusedByTheServerSaysWhy();
    void declinedSaveKeepsEditedTextsAndWritesNothing();
    void savedEntryGoesToTheStandardServerAndIsTakenOver();
    void failedSaveLeavesTheSessionOnTheStandardServer();
    void zurueckHides();
    void lockTickDisconnects();
};

void TestFMServer::startsLockedWithTheFormTexts()
{
    SigninFixture f;
    QCOMPARE(boxTexts(f), QStringList({u"127.0.0.1"_s, u"1973"_s, u"1"_s, u"0"_s, u"KORVEX"_s, u"0"_s}));
    for (const auto* box : {&f.BSERVERIP, &f.BPORT, &f.BFIRMA, &f.BFIL, &f.BNAMESPACE, &f.BWJ}) {
        QVERIFY(!box->isEnabled());
        QCOMPARE(box->backColor(), ButtonFace);
    }
    // A set BUEdit means locked. The first clickEdit clears it and asks, and a No answer sets it
    // again, as askingToEdit checks.
    QVERIFY(f.BUEdit.value());
    QVERIFY(!f.Lock.isEnabled());
    // 255 is the id when nothing is picked; loading resets to it, and Sichern stores it when no
    // row was picked.
    QCOMPARE(f.server.ServerObjektID(), 255);
    QVERIFY(f.h.db.log.isEmpty()); // nothing loaded before the first use
}

void TestFMServer::loadListsEntriesAndForgetsThePick()
{
    SigninFixture f;
    f.addEntry(u"1"_s, u"Zentrale"_s, entry(u"1"_s, u"1"_s, u"10.0.0.1"_s));
    // The stored name is in the seven-bit form, which Form_Load converts for display.
    f.addEntry(u"7"_s, u"Zentrale M}nchen"_s, entry(u"7"_s, u"7"_s, u"10.0.0.7"_s));
    f.server.Form_Load();
    // A pick between the two loads shows that the second load resets the picked id.
    pick(f, 1);
    QCOMPARE(f.server.ServerObjektID(), 7);

    f.h.trace.clear();
    f.server.Form_Load();
    QCOMPARE(f.ctList.rows, QStringList({u"1;Zentrale"_s, u"7;Zentrale München"_s})); // names shown converted
    QCOMPARE(f.server.ServerObjektID(), 255);
    QCOMPARE(f.h.db.lines(u"execute KX.KassaSW.ConnStrg"_s).last(), u"execute KX.KassaSW.ConnStrg(0, )"_s);
    QCOMPARE(f.h.trace.entries(u"FMServer.Form_Load"_s), QStringList({u"Start;;0"_s, u"Ende;;0"_s}));
    verifyIdle(f);
}

void TestFMServer::loadHappensAtFirstShowOnly()
{
    SigninFixture f;
    const QString query = u"query KX.KassaSW.ConnStrg"_s;
    f.server.setLockTimerEnabled(true);

    // The database layer handing the connection data over, both ways, reads nothing.
    korvex::ConnectionData data;
    data.firma = u"4"_s;
    data.wj = u"2025"_s;
    // setConnection writes to the boxes at once: BFIRMA shows 4 without any server access.
    f.server.setConnection(data);
    QCOMPARE(f.server.connection(), data);
    QCOMPARE(f.BFIRMA.text(), u"4"_s);
    QVERIFY(f.h.db.log.isEmpty());

    // The list is queried on the first modal show only, and the second show reuses it, so the
    // query count stays at one.
    f.server.showModal();
    QCOMPARE(f.h.db.lines(query).size(), 1);
    f.server.showModal();
    QCOMPARE(f.h.db.lines(query).size(), 1);
    QCOMPARE(f.serverForm.modalCount, 2);
}

// A first start against a server that cannot be reached: the user sees the first
// connect message, then the server dialog (with an empty list, as there is nothing to
// read), and no error box in between or after; what the user corrects there connects.
void TestFMServer::unreachableFirstStartShowsOnlyTheConnectMessage()
{
    SigninFixture f;
    f.storeStandardServer(u"10.0.0.1"_s);
    f.h.db.reachable = false;
    QStringList messagesAtShow;
    QString shownAddress;
    // The hook records what the user sees as the dialog opens, then changes the address and makes
    // the server reachable, so the connect after the dialog closes succeeds.
    f.serverForm.onShowModal = [&] {
        messagesAtShow = f.h.messages.texts();
        shownAddress = f.BSERVERIP.text();
        f.BSERVERIP.setText(u"10.0.0.9"_s);
        f.h.db.reachable = true;
    };
    f.api.ReadLoginSettings(false);

    QCOMPARE(shownAddress, u"10.0.0.1"_s); // the data that failed
    QCOMPARE(messagesAtShow, QStringList{u"Server nach 3 Versuchen nicht erreichbar!\r\n"
                                        u"Bitte Kontrollieren Sie die Verbindungsdaten"_s});
    QCOMPARE(f.h.messages.texts(), messagesAtShow);
    QCOMPARE(f.serverForm.modalCount, 1);
    QVERIFY(f.ctList.rows.isEmpty());
    QCOMPARE(f.h.db.lines(u"connect "_s).last(), u"connect cn_iptcp:10.0.0.9[1973]:KORVEX"_s);
    // Form_Load left no trace during that show, so no load was tried while unconnected.
    QCOMPARE(f.h.trace.entries(u"FMServer.Form_Load"_s), QStringList());

    // The next show, now connected, reads the list.
    f.addEntry(u"1"_s, u"Zentrale"_s, entry(u"1"_s, u"1"_s, u"10.0.0.1"_s));
    f.serverForm.onShowModal = nullptr;
    f.server.showModal();
    QCOMPARE(f.ctList.rows, QStringList{u"1;Zentrale"_s});
    QCOMPARE(f.h.messages.texts(), messagesAtShow);
}

void TestFMServer::loadFailureReportsAndGivesTheConnectionBack_data()
{
    QTest::addColumn<QString>("failingOperation");
    // Each row fails a different step of reading ConnStrg, and all of them must end in the same
    // single report and an empty list.
    QTest::newRow("opening the query") << u"query KX.KassaSW.ConnStrg"_s;
    QTest::newRow("executing it") << u"execute KX.KassaSW.ConnStrg"_s;
    QTest::newRow("reading the first row") << u"next KX.KassaSW.ConnStrg"_s;
    QTest::newRow("reading a column") << u"column KX.KassaSW.ConnStrg 2"_s;
}

void TestFMServer::loadFailureReportsAndGivesTheConnectionBack()
{
    QFETCH(QString, failingOperation);
    SigninFixture f;
    f.addEntry(u"1"_s, u"Zentrale"_s, entry(u"1"_s, u"1"_s, u"10.0.0.1"_s));
    f.h.db.failWhen(failingOperation, KorvexError(5002, u"ConnStrg kaputt"_s));

    f.server.Form_Load();

    QCOMPARE(f.h.messages.shown.size(), 1);
    verifyReported(f, u"FMServer.Form_Load"_s, u"FMServer.Form_Load"_s);
    QVERIFY(f.ctList.rows.isEmpty());
    // A failed load still resets the picked id to 255.
    QCOMPARE(f.server.ServerObjektID(), 255);
}

// The first use found no server: the list stays empty for that show, without a second
// error box; once a connection is up, the next show reads the list.
void TestFMServer::failedLoadIsReadAgainOnceConnected()
{
    SigninFixture f;
    f.addEntry(u"1"_s, u"Zentrale"_s, entry(u"1"_s, u"1"_s, u"10.0.0.1"_s));
    // The last argument limits the failure to one occurrence, so the query after reconnecting
    // succeeds.
    f.h.db.failWhen(u"query KX.KassaSW.ConnStrg"_s, KorvexError(5002, u"ConnStrg kaputt"_s), 1);
    f.server.showModal();
    QCOMPARE(f.h.messages.shown.size(), 1);
    QVERIFY(f.ctList.rows.isEmpty());

    // After the disconnect, the next show neither queries nor reports, and a later connected show
    // still tries again.
    f.api.Disconnect();
    f.server.showModal(); // no connection: nothing is tried, nothing reported
    QCOMPARE(f.h.messages.shown.size(), 1);
    QVERIFY(f.ctList.rows.isEmpty());

    f.api.Connect(false);
    f.server.showModal();
    QCOMPARE(f.ctList.rows, QStringList{u"1;Zentrale"_s});
    f.server.showModal(); // read once only
    // There are two queries in four shows: the failed first one and the one after reconnecting.
    // The empty result of the failed load did not count as loaded.
    QCOMPARE(f.h.db.lines(u"query KX.KassaSW.ConnStrg"_s).size(), 2);
    QCOMPARE(f.serverForm.modalCount, 4);
    QCOMPARE(f.h.messages.shown.size(), 1);
    verifyIdle(f);
}

void TestFMServer::clickOnEmptyListOnlyTraces()
{
    SigninFixture f;
    f.server.Form_Load();
    QVERIFY(f.ctList.rows.isEmpty());
    // The log size is taken before the click to show that clicking an empty list reaches no server
    // at all.
    const qsizetype logged = f.h.db.log.size();
    f.h.trace.clear();

    f.server.ctList_Click();

    QCOMPARE(f.h.trace.entries(), QStringList({u"FMServer.ctList_Click;Start;;0"_s, u"FMServer.ctList_Click;Ende;;0"_s}));
    QCOMPARE(f.h.db.log.size(), logged);
}

void TestFMServer::pickFillsTheBoxesFromTheFirstSelectedRow_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("id");
    QTest::newRow("first row") << QList<int>{0} << u"1"_s;
    QTest::newRow("second row") << QList<int>{1} << u"2"_s;
    // With rows 2 and 1 selected, row 1 wins, so the first selected row is the lowest row number,
    // not the first one given.
    QTest::newRow("two selected: the first counts") << QList<int>{2, 1} << u"2"_s;
    QTest::newRow("row without ';' is the id") << QList<int>{2} << u"7"_s;
}

void TestFMServer::pickFillsTheBoxesFromTheFirstSelectedRow()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, id);
    SigninFixture f;
    listThreeEntries(f);
    f.ctList.selected = QSet<int>(selected.begin(), selected.end());

    f.server.ctList_Click();

    // Each pick opens exactly one KX.KassaSW object, named by the text before the ; in the row, or
    // by the whole row when it has none.
    QCOMPARE(f.h.db.lines(u"open KX.KassaSW"_s), QStringList({u"open KX.KassaSW "_s + id}));
    // Every box is filled from the picked object except WJ, which keeps its 0.
    QCOMPARE(boxTexts(f), QStringList({u"10.0.0."_s + id, u"1972"_s, id, u"3"_s, u"USER"_s, u"0"_s}));
    QCOMPARE(f.server.ServerObjektID(), id.toInt());
    QCOMPARE(f.h.trace.entries(u"FMServer.ctList_Click"_s), QStringList({u"Start;;0"_s, u"Ende;;0"_s}));
    verifyIdle(f);
}

void TestFMServer::failedPickKeepsTheOldId_data()
{
    QTest::addColumn<QVariant>("sysId");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("firmaAfter");
    // When the object exists with a bad sys_ID, the company box was already set to 9 before the id
    // check failed. When the object is missing, the box keeps 1 from the earlier pick.
    QTest::newRow("id above 255") << QVariant(qint64(300)) << true << u"9"_s;
    QTest::newRow("id not a number") << QVariant(u"x"_s) << true << u"9"_s;
    QTest::newRow("entry gone") << QVariant() << false << u"1"_s;
}

void TestFMServer::failedPickKeepsTheOldId()
{
    QFETCH(QVariant, sysId);
    QFETCH(bool, exists);
    QFETCH(QString, firmaAfter);
    SigninFixture f;
    listThreeEntries(f);
    f.ctList.rows.append(u"9;Neu"_s);
    if (exists)
        f.h.db.addObject(u"KX.KassaSW"_s, u"9"_s, entry(u"9"_s, u"9"_s, u"10.0.0.9"_s, sysId));
    // The first pick sets id 1, the value that the failed pick must leave in place.
    pick(f, 0);
    f.h.trace.clear();

    pick(f, 3);

    QCOMPARE(f.h.messages.shown.size(), 1);
    verifyReported(f, u"FMServer.ctList_Click Lade Verbindungsdaten"_s, u"FMServer.ctList_Click"_s);
    QCOMPARE(f.server.ServerObjektID(), 1);
    QCOMPARE(f.BFIRMA.text(), firmaAfter); // boxes set before the failure keep their texts
}

void TestFMServer::objektIdByte_data()
{
    QTest::addColumn<QVariant>("sysId");
    QTest::addColumn<int>("expected"); // -1: overflow, -13: type mismatch
    QTest::newRow("integer") << QVariant(qint64(3)) << 3;
    QTest::newRow("text") << QVariant(u"42"_s) << 42;
    QTest::newRow("zero") << QVariant(qint64(0)) << 0;
    // Byte range edges: 0 and 255 are accepted, while 256 and -1 overflow.
    QTest::newRow("255") << QVariant(qint64(255)) << 255;
    QTest::newRow("256") << QVariant(qint64(256)) << -1;
    QTest::newRow("negative") << QVariant(qint64(-1)) << -1;
    // A non-numeric text and a null value both give error 13 rather than an overflow.
    QTest::newRow("not a number") << QVariant(u"K3"_s) << -13;
    QTest::newRow("null") << QVariant() << -13;
}

void TestFMServer::objektIdByte()
{
    QFETCH(QVariant, sysId);
    QFETCH(int, expected);
    // A valid value returns normally and must match. An invalid one throws KorvexError, whose
    // number is checked against the row's negative marker. If an invalid value returned, the
    // comparison with that marker would fail the row.
    try {
        const int id = FMServer::objektIdByte(sysId);
        QCOMPARE(id, expected);
    } catch (const KorvexError& error) {
        QCOMPARE(error.number(), expected == -1 ? int(KorvexError::Overflow) : 13);
        QVERIFY(expected < 0);
    }
}

void TestFMServer::onlyTheRightButtonOpensTheMenu_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("popUps");
    // The button value combines bits, 1 left, 2 right and 4 middle, and only exactly 2 opens the
    // menu, so left and right together (3) does not.
    QTest::newRow("left") << 1 << 0;
    QTest::newRow("right") << 2 << 1;
    QTest::newRow("left and right") << 3 << 0;
    QTest::newRow("middle") << 4 << 0;
}

void TestFMServer::onlyTheRightButtonOpensTheMenu()
{
    QFETCH(int, button);
    QFETCH(int, popUps);
    SigninFixture f;
    listThreeEntries(f);
    f.ctList.selected = {1};

    f.server.ctList_MouseDown(button);

    QCOMPARE(f.HRechts.popUpCount, popUps);
    QCOMPARE(f.h.trace.entries(u"FMServer.ctList_MouseDown"_s), QStringList({u"Start;;0"_s, u"Ende;;0"_s}));
    // A mouse press does not pick.
    QVERIFY(f.h.db.lines(u"open"_s).isEmpty());
    QCOMPARE(f.server.ServerObjektID(), 255);
}

void TestFMServer::menuStoresThroughThePopUp()
{
    SigninFixture f;
    listThreeEntries(f);
    pick(f, 2);
    f.h.trace.clear();
    // The pop-up hook chooses item 0 while the menu is open, so the store runs nested inside
    // ctList_MouseDown, as the trace order shows.
    f.HRechts.onPopUp = [&f] { f.server.mRechts_Click(0); };

    f.server.ctList_MouseDown(2);

    // Row 2 has no ;, so its id 7 is what gets stored as ServerObjekt.
    QCOMPARE(f.setting(u"ServerObjekt"_s), u"7"_s);
    QCOMPARE(f.h.trace.entries(), QStringList({
                                      u"FMServer.ctList_MouseDown;Start;;0"_s,
                                      u"FMServer.mRechts_Click;Start;0;0"_s,
                                      u"FMServer.Sichern;Start;;0"_s,
                                      u"FMServer.Sichern;Ende;;0"_s,
                                      u"FMServer.mRechts_Click;Ende;;0"_s,
                                      u"FMServer.ctList_MouseDown;Ende;;0"_s,
                                  }));
}

void TestFMServer::menuIndexOtherThanZeroOnlyTraces_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("1") << 1;
    QTest::newRow("-1") << -1;
}

void TestFMServer::menuIndexOtherThanZeroOnlyTraces()
{
    QFETCH(int, index);
    SigninFixture f;
    // The flag is set before and checked after: an unknown menu index must leave it set and write
    // no setting.
    f.pass.setKeinStandardserver(true);

    f.server.mRechts_Click(index);

    const QString i = QString::number(index);
    // The unexpected index is recorded as the third field of both the Start entry and the
    // error-case entry.
    QCOMPARE(f.h.trace.entries(), QStringList({u"FMServer.mRechts_Click;Start;"_s + i + u";0"_s,
                                               u"FMServer.mRechts_Click;Programmierter Fehler Case;"_s + i + u";0"_s,
                                               u"FMServer.mRechts_Click;Ende;;0"_s}));
    QVERIFY(f.settings.writes.isEmpty());
    QVERIFY(f.pass.KeinStandardserver());
}

void TestFMServer::sichernWritesTheShownDataInOrder_data()
{
    QTest::addColumn<int>("pickedRow"); // -1: none
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("values"); // ServerObjekt, Firma, Filiale, Server, Port, Namespace
    // With no pick, Sichern stores the form's start-up values with ServerObjekt 255.
    QTest::newRow("no pick") << -1 << u"Login"_s << u"Login"_s
                             << QStringList{u"255"_s, u"1"_s, u"0"_s, u"127.0.0.1"_s, u"1973"_s, u"KORVEX"_s};
    QTest::newRow("picked entry") << 2 << u"Login"_s << u"Login"_s
                                  << QStringList{u"7"_s, u"7"_s, u"3"_s, u"10.0.0.7"_s, u"1972"_s, u"USER"_s};
    QTest::newRow("own profile") << 0 << u"Shop2"_s << u"Shop2"_s
                                 << QStringList{u"1"_s, u"1"_s, u"3"_s, u"10.0.0.1"_s, u"1972"_s, u"USER"_s};
    // An empty LoginProfile writes to Login and leaves Login in the session.
    QTest::newRow("empty profile is Login") << -1 << QString() << u"Login"_s
                                            << QStringList{u"255"_s, u"1"_s, u"0"_s, u"127.0.0.1"_s, u"1973"_s, u"KORVEX"_s};
}

void TestFMServer::sichernWritesTheShownDataInOrder()
{
    QFETCH(int, pickedRow);
    QFETCH(QString, profile);
    QFETCH(QString, section);
    QFETCH(QStringList, values);
    SigninFixture f;
    listThreeEntries(f);
    if (pickedRow >= 0)
        pick(f, pickedRow);
    f.h.session.LoginProfile = profile;
    f.pass.setKeinStandardserver(true);

    f.server.mRechts_Click(0);

    const QStringList keys = {u"ServerObjekt"_s, u"Firma"_s, u"Filiale"_s, u"Server"_s, u"Port"_s, u"Namespace"_s};
    QStringList expected;
    // Builds "app/section/key=value" lines in the fixed key order, so writes in any other order
    // fail the comparison.
    for (int i = 0; i < keys.size(); ++i)
        expected.append(u"Cache Login/"_s + section + u'/' + keys[i] + u'=' + values[i]);
    QCOMPARE(f.settings.writes, expected);
    QCOMPARE(f.h.session.LoginProfile, section);
    QVERIFY(!f.pass.KeinStandardserver());
}

void TestFMServer::askingToEdit_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("editable");
    QTest::newRow("Ja") << MsgAnswer::Yes << true;
    QTest::newRow("Nein") << MsgAnswer::No << false;
}

void TestFMServer::askingToEdit()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, editable);
    SigninFixture f;
    f.signedOn();
    // Only one answer is queued because the first click only asks to allow changes; no save
    // question follows.
    f.h.messages.answers = {answer};

    f.clickEdit();

    QCOMPARE(f.h.messages.shown.size(), 1);
    verifyQuestion(f.h.messages.shown[0], u"Änderungen erlauben?"_s);
    verifyEditable(f, editable);
    // Yes leaves BUEdit cleared, and No sets it again, so the button state matches whether the
    // boxes are locked.
    QCOMPARE(f.BUEdit.value(), !editable);
    QCOMPARE(f.h.trace.entries(u"FMServer.BUEdit_Click"_s), QStringList({u"Start;;0"_s, u"Ende;;0"_s}));
    // Allowing changes touches no server object.
    QVERIFY(f.h.db.log.isEmpty());
}

// korvexd stores connection entries for signed-on administrators only: before the
// sign-on, and for a user of another permission group, "Ändern" says so in words instead
// of opening the boxes.
void TestFMServer::editingNeedsASignedOnAdministrator_data()
{
    QTest::addColumn<QString>("group"); // empty: not signed on
    QTest::addColumn<QString>("message");
    QTest::newRow("not signed on") << QString()
                                   << u"Bitte zuerst anmelden.\r\nVerbindungseinträge können erst nach der Anmeldung "
                                      u"geändert werden (Menü \"Login\" im Hauptfenster)."_s;
    QTest::newRow("not an administrator") << u"VERKAUF"_s
                                          << u"Keine Berechtigung.\r\nVerbindungseinträge dürfen nur Administratoren "
                                             u"ändern (Berechtigungsgruppe ADMIN)."_s;
}

void TestFMServer::editingNeedsASignedOnAdministrator()
{
    QFETCH(QString, group);
    QFETCH(QString, message);
    SigninFixture f;
    if (!group.isEmpty())
        f.signedOn(group);
    f.clickEdit();
    QCOMPARE(f.h.messages.texts(), QStringList{message});
    // Refusals use the Information icon, unlike the Yes/No questions, and ask nothing, so BUEdit
    // stays set.
    QCOMPARE(f.h.messages.shown[0].icon, MsgIcon::Information);
    verifyEditable(f, false);
    QVERIFY(f.BUEdit.value());
    QCOMPARE(f.h.trace.entries(u"FMServer.BUEdit_Click"_s), QStringList({u"Start;;0"_s, u"Ende;;0"_s}));
    QVERIFY(f.h.db.log.isEmpty());
}

// The server decides: when it refuses the save for the user's group (changed since the
// sign-on), the window says so in the same words instead of an error number.
void TestFMServer::saveRefusedByTheServerSaysWhy()
{
    SigninFixture f;
    editPickedEntry(f);
    f.h.db.failWhen(u"save KX.KassaSW"_s,
                    KorvexError(korvex::protocol::NotPermitted, u"KX.KassaSW speichern: keine Berechtigung"_s));
    f.h.trace.clear();

    f.clickEdit();

    // Three boxes are shown: allow changes, save changes, and then the refusal.
    QCOMPARE(f.h.messages.shown.size(), 3);
    // The server's NotPermitted refusal is shown with the same wording as the local group check.
    QVERIFY(f.h.messages.shown[2].text.startsWith(u"Keine Berechtigung."_s));
    QCOMPARE(f.h.trace.entries(u"FMServer.BUEdit_Click"_s), QStringList({u"Start;;0"_s, u"Ende mit Fehler;;0"_s}));
    QCOMPARE(f.h.session.ServerAddress, u"10.0.0.1"_s);
}

void TestFMServer::declinedSaveKeepsEditedTextsAndWritesNothing()
{
    SigninFixture f;
    f.signedOn();
    // Yes allows editing on the first click, and No declines the save on the second.
    f.h.messages.answers = {MsgAnswer::Yes, MsgAnswer::No};
    f.clickEdit();
    f.BSERVERIP.setText(u"10.9.9.9"_s);
    const QString addressBefore = f.h.session.ServerAddress;

    f.clickEdit();

    QCOMPARE(f.h.messages.shown.size(), 2);
    verifyQuestion(f.h.messages.shown[1], u"Änderungen sichern?\r\nDer Eintrag wird am Standardserver gespeichert"_s);
    QVERIFY(f.BUEdit.value());
    verifyEditable(f, false);
    QCOMPARE(f.BSERVERIP.text(), u"10.9.9.9"_s);
    QVERIFY(f.h.db.log.isEmpty());
    QVERIFY(f.settings.writes.isEmpty());
    QCOMPARE(f.h.session.ServerAddress, addressBefore);
}

void TestFMServer::savedEntryGoesToTheStandardServerAndIsTakenOver()
{
    SigninFixture f;
    editPickedEntry(f);
    f.BSERVERIP.setText(u"10.0.0.9"_s);
    f.BFIRMA.setText(u"4"_s);
    f.BWJ.setText(u"24"_s);
    // Log and trace are cleared after the setup, so the checks below see only the save click.
    f.h.db.log.clear();
    f.h.trace.clear();

    f.clickEdit();

    // Six properties are set in this order. FIL, PORT and NAMESPACE keep the picked entry's
    // values, and Type is written as 0.
    QCOMPARE(f.h.db.lines(u"set KX.KassaSW."_s),
             QStringList({u"set KX.KassaSW.Firma=4"_s, u"set KX.KassaSW.FIL=3"_s, u"set KX.KassaSW.ip=10.0.0.9"_s,
                          u"set KX.KassaSW.PORT=1972"_s, u"set KX.KassaSW.NAMESPACE=USER"_s, u"set KX.KassaSW.Type=0"_s}));
    // Type must be stored as a 64-bit integer, not as text.
    QCOMPARE(f.h.db.object(u"KX.KassaSW"_s, u"3"_s)->value(u"Type"_s).typeId(), QMetaType::LongLong);
    QCOMPARE(f.h.db.lines(u"save"_s), QStringList({u"save KX.KassaSW 3"_s}));
    // Saved over a connection to the stored standard server, not to the edited address.
    const qsizetype opened = f.h.db.log.indexOf(u"open KX.KassaSW 3"_s);
    QVERIFY(opened > 0);
    const QStringList beforeOpen = f.h.db.log.mid(0, opened);
    const auto lastConnect = std::find_if(beforeOpen.crbegin(), beforeOpen.crend(),
                                          [](const QString& line) { return line.startsWith(u"connect "_s); });
    QVERIFY(lastConnect != beforeOpen.crend());
    QCOMPARE(*lastConnect, u"connect cn_iptcp:10.0.0.1[1973]:KORVEX"_s);
    // Then disconnected; the next connection (the take-over's user lookup) uses what the boxes show.
    const QStringList afterSave = f.h.db.log.mid(f.h.db.log.indexOf(u"save KX.KassaSW 3"_s));
    const QStringList connections = afterSave.filter(QRegularExpression(u"^(dis)?connect"_s));
    // Exactly one disconnect and one connect follow the save. The connect uses the edited address
    // with the picked entry's port 1972 and namespace USER.
    QCOMPARE(connections, QStringList({u"disconnect"_s, u"connect cn_iptcp:10.0.0.9[1972]:USER"_s}));
    QCOMPARE(boxTexts(f), QStringList({u"10.0.0.9"_s, u"1972"_s, u"4"_s, u"3"_s, u"USER"_s, u"24"_s}));
    verifyEditable(f, false);
    QCOMPARE(f.h.session.ServerAddress, u"10.0.0.9"_s);
    QCOMPARE(f.h.session.Firma, u"4"_s);
    // The take-over copies address, company, WJ and entry id into the session.
    QCOMPARE(f.h.session.WJ, u"24"_s);
    QCOMPARE(f.h.session.ServerObjekt, u"3"_s);
    QCOMPARE(f.h.session.AccessDepth, 0);
    QCOMPARE(f.h.db.openHandles, 0);
    QCOMPARE(f.h.trace.entries(u"FMServer.BUEdit_Click"_s), QStringList({u"Start;;0"_s, u"Ende;;0"_s}));
    // The save goes to the server object only, and no local setting is written.
    QVERIFY(f.settings.writes.isEmpty());
}

void TestFMServer::failedSaveLeavesTheSessionOnTheStandardServer()
{
    SigninFixture f;
    f.signedOn();
    f.storeStandardServer(u"10.0.0.1"_s);
    f.h.messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    f.clickEdit();
    f.BSERVERIP.setText(u"10.0.0.9"_s);
    f.h.trace.clear();

    f.clickEdit(); // nothing picked: entry "255", which the server does not have

    // The failing open of 255 is the only open logged, so nothing else was read.
    QCOMPARE(f.h.db.lines(u"open KX.KassaSW"_s), QStringList({u"open KX.KassaSW 255"_s}));
    QCOMPARE(f.h.messages.shown.size(), 3);
    verifyReported(f, u"FMServer.BUEdit_Click Sichern Verbindungsdaten"_s, u"FMServer.BUEdit_Click"_s);
    QCOMPARE(f.h.session.ServerAddress, u"10.0.0.1"_s);
    // The failed save keeps the edited address in its box, while the session keeps the standard
    // server.
    QCOMPARE(f.BSERVERIP.text(), u"10.0.0.9"_s);
}

void TestFMServer::zurueckHides()
{
    SigninFixture f;
    f.serverForm.showModeless();
    // Zurück only hides the form and, unlike the other handlers, leaves no trace entry.
    f.server.BUZurueck_Click();
    QVERIFY(!f.serverForm.isVisible());
    QVERIFY(f.h.trace.entries().isEmpty());
}

void TestFMServer::lockTickDisconnects()
{
    SigninFixture f;
    f.server.Form_Load();
    // Form_Load ends with the Lock timer enabled, which the tick then switches off.
    QVERIFY(f.Lock.isEnabled());
    f.h.db.log.clear();
    f.h.trace.clear();

    f.server.Lock_Timer();

    QCOMPARE(f.h.trace.entries(u"FMServer.Lock_Timer"_s), QStringList({u"Start/Ende;;0"_s}));
    // A tick logs only the disconnect and disables the timer.
    QCOMPARE(f.h.db.log, QStringList({u"disconnect"_s}));
    QVERIFY(!f.Lock.isEnabled());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication without widgets, which is enough for the fake
// controls.
QTEST_GUILESS_MAIN(TestFMServer)
#include "tst_fmserver.moc"
