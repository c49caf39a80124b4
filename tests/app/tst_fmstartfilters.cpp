// The main window's filter menu and its save against the change count, on fakes: a new
// filter, a new description, a copy, the deletion, the history, and the question before a
// colleague's save is overwritten.
#include "FMStartFixture.h"
#include "FilterKeeper.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

// Store keys join this type to a number, so A12 is filter 12 and A777 is article 777.
const QString A = QStringLiteral("A");
// The buttons of the question about a colleague's save, in order. A test's choice index 0, 1 or 2
// picks one of them.
const QStringList Choices{QStringLiteral("Trotzdem speichern"), QStringLiteral("Neu laden"),
                          QStringLiteral("Abbrechen")};

// Filter 12 ("KASSE") holds 100, 101 and 102; 777 is an article the server knows.
void showKasse(Fixture& f)
{
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showing(A, {"100", "101", "102"});
}

// Each combo entry is a number, a newline and a description. The function keeps the part before
// the first newline, so "12\nKASSE NORD" gives "12".
QStringList comboNumbers(const Fixture& f)
{
    QStringList numbers;
    for (const QString& entry : f.lifilter.entries)
        numbers.append(entry.section(u'\n', 0, 0));
    return numbers;
}

} // namespace

// QTest runs each private slot as one test. A slot ending in _data supplies rows for its namesake.
class TestFMStartFilters : public QObject {
    Q_OBJECT

private slots:
    void menus_followTheShownFilterAndTheServer();
    void neu_showsTheNewFilterOfItsType();
    void neu_cancelled_changesNothing();
    void umbenennen_keepsTheRowsAndTheirChanges();
    void kopieren_savesFirstAndShowsTheCopy();
    void loeschen_namesTheDescriptionAndTheEntries_data();
    void loeschen_namesTheDescriptionAndTheEntries();
    void colleaguesSave_isAskedAbout_data();
    void colleaguesSave_isAskedAbout();
    void ownSaves_areNeverAskedAbout();
    void history_ofTheFilterAndOfARow();
    void olderServer_savesEntryByEntry();
};

void TestFMStartFilters::menus_followTheShownFilterAndTheServer()
{
    Fixture f;
    FilterKeeper keeper(f);
    f.started();
    // Right after start no filter is shown, so all five filter items are off.
    for (FakeButton* item : {&f.mImportieren, &f.mUmbenennen, &f.mKopieren, &f.mFilterLoeschen, &f.mVerlauf})
        QVERIFY(!item->enabled);
    f.lifilter.setText(QStringLiteral("12"));
    f.window.lifilter_Click();
    for (FakeButton* item : {&f.mImportieren, &f.mUmbenennen, &f.mKopieren, &f.mFilterLoeschen, &f.mVerlauf})
        QVERIFY(item->enabled);
    // After filttyp_Click the history item is off again. The other four items are not checked
    // here.
    f.window.filttyp_Click();
    QVERIFY(!f.mVerlauf.enabled);
}

void TestFMStartFilters::neu_showsTheNewFilterOfItsType()
{
    Fixture f;
    FilterKeeper keeper(f);
    showKasse(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // Yes saves the typed 777 into filter 12 before the new filter is shown, so 12 then holds four
    // numbers.
    f.messages.answers = {MsgAnswer::Yes}; // the shown filter's change is saved first
    keeper.names.insert(QStringLiteral("K9"), QStringLiteral("Neue Kunden"));
    // The dialog's answer is type K, number 9. The window switches to the customer type, lists
    // that type's filters 2 and 9, and shows 9.
    f.filterAnswer = FilterData{QStringLiteral("K"), QStringLiteral("9"), QStringLiteral("Neue Kunden"), {}};

    f.window.mNeu_Click();

    QCOMPARE(f.filterDialogs.size(), 1);
    QCOMPARE(f.filterDialogs[0].mode, FilterDialogMode::New);
    QCOMPARE(f.filterDialogs[0].filter.typ, A);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")).size(), 4);
    QCOMPARE(f.window.filterType(), QStringLiteral("K"));
    QCOMPARE(f.filttyp.caption(), QStringLiteral("Kundenfilter"));
    QCOMPARE(comboNumbers(f), QStringList({"2", "9"}));
    QCOMPARE(f.lifilter.text(), QStringLiteral("9"));
    // The description is shown in capitals even though the dialog gave it in mixed case. The new
    // filter is empty, so Save stays off.
    QCOMPARE(f.filtbez.text(), QStringLiteral("NEUE KUNDEN"));
    QVERIFY(f.grid.enabled);
    QVERIFY(!f.BuSpeich.enabled);
}

void TestFMStartFilters::neu_cancelled_changesNothing()
{
    Fixture f;
    FilterKeeper keeper(f);
    showKasse(f);
    // No dialog answer is set, which the window takes as a cancelled dialog: filter 12 of type A
    // stays.
    f.window.mNeu_Click();
    QCOMPARE(f.filterDialogs.size(), 1);
    QCOMPARE(f.lifilter.text(), QStringLiteral("12"));
    QCOMPARE(f.window.filterType(), A);
}

void TestFMStartFilters::umbenennen_keepsTheRowsAndTheirChanges()
{
    Fixture f;
    FilterKeeper keeper(f);
    showKasse(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    // The dialog renames on the server; the window shows it.
    f.filterAnswer = FilterData{A, QStringLiteral("12"), QStringLiteral("Kasse Nord"), {}};
    keeper.names.insert(QStringLiteral("A12"), QStringLiteral("Kasse Nord"));
    // The rename is recorded as a change to A12. The answer then carries the filter's stand parsed
    // from it, so the window's later save starts from that stand and finds no one else's change.
    keeper.wrote(A, QStringLiteral("12"), {{QStringLiteral("umbenannt"), {}, QStringLiteral("Kasse Nord"), {}}});
    f.filterAnswer->stand = *FilterStand::parse(keeper.stand(QStringLiteral("A12")));

    f.window.mUmbenennen_Click();

    QCOMPARE(f.filterDialogs[0].mode, FilterDialogMode::Rename);
    QCOMPARE(f.filterDialogs[0].filter.number, QStringLiteral("12"));
    // The dialog receives the old description, KASSE.
    QCOMPARE(f.filterDialogs[0].filter.description, QStringLiteral("KASSE"));
    QCOMPARE(f.filtbez.text(), QStringLiteral("Kasse Nord"));
    QVERIFY(f.lifilter.entries.contains(QStringLiteral("12\nKASSE NORD")));
    // The typed 777 survives the rename and stays unsaved, so Save is still on.
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "777"}));
    QVERIFY(f.BuSpeich.enabled);
    // The rename is this user's own change: the save goes through without a question.
    f.window.BuSpeich_Click();
    QCOMPARE(f.messages.shown.size(), 0);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")).size(), 4);
}

void TestFMStartFilters::kopieren_savesFirstAndShowsTheCopy()
{
    Fixture f;
    FilterKeeper keeper(f);
    showKasse(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.messages.answers = {MsgAnswer::Yes};
    f.filterAnswer = FilterData{A, QStringLiteral("31"), QStringLiteral("Kopie von Kasse"), {}};
    // What the dialog has the server do.
    f.h.events.onProcess = nullptr;
    keeper.names.insert(QStringLiteral("A31"), QStringLiteral("Kopie von Kasse"));

    // The copy asks first, and Yes saves 777 into filter 12. The test then fills filter 31 with
    // 12's entries, as the server would, and reloads.
    f.window.mKopieren_Click();
    for (const QString& number : f.store.numbers(A, QStringLiteral("12")))
        f.store.add(A, QStringLiteral("31"), number);
    f.window.mNeuLaden_Click();

    // Only the copy's question appears. The reload asks nothing because the change was already
    // saved.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Änderungen speichern?")});
    QCOMPARE(f.filterDialogs[0].mode, FilterDialogMode::Copy);
    QCOMPARE(f.lifilter.text(), QStringLiteral("31"));
    QVERIFY(comboNumbers(f).contains(QStringLiteral("31")));
    QVERIFY(f.window.fetchAllRows());
    QCOMPARE(f.tableNumbers(), QStringList({"100", "101", "102", "777"}));
}

void TestFMStartFilters::loeschen_namesTheDescriptionAndTheEntries_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("question");
    // The question counts the three entries on the server. The unsaved 777 in the last row is not
    // counted, and only that row adds the sentence about lost changes.
    QTest::newRow("Nein") << MsgAnswer::No << false << "Artikelfilter 12 „KASSE“ mit 3 Einträgen löschen?";
    QTest::newRow("Ja") << MsgAnswer::Yes << false << "Artikelfilter 12 „KASSE“ mit 3 Einträgen löschen?";
    QTest::newRow("Ja with unsaved changes")
        << MsgAnswer::Yes << true
        << "Artikelfilter 12 „KASSE“ mit 3 Einträgen löschen?\n"
           "Die nicht gespeicherten Änderungen gehen dabei verloren.";
}

void TestFMStartFilters::loeschen_namesTheDescriptionAndTheEntries()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, unsaved);
    QFETCH(QString, question);
    Fixture f;
    FilterKeeper keeper(f);
    f.store.known.insert(QStringLiteral("A777"), QStringLiteral("Neu"));
    f.showingUnread(3); // not read yet: the count reads it
    if (unsaved)
        QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.messages.answers = {answer};

    f.window.mFilterLoeschen_Click();

    QCOMPARE(f.messages.texts(), QStringList{question});
    if (answer == MsgAnswer::No) {
        QVERIFY(comboNumbers(f).contains(QStringLiteral("12")));
        QCOMPARE(f.lifilter.text(), QStringLiteral("12"));
        return;
    }
    // Only the other filters, 7 and 30, remain in the list. With nothing shown, the grid and Save
    // are off.
    QCOMPARE(comboNumbers(f), QStringList({"7", "30"}));
    QCOMPARE(f.lifilter.text(), QString());
    QVERIFY(!f.grid.enabled);
    QVERIFY(!f.BuSpeich.enabled);
    QCOMPARE(f.status.text(), QStringLiteral("Filter 12 gelöscht"));
    // Nothing is left to ask about on the way out.
    bool cancel = true;
    f.window.Form_QueryUnload(cancel);
    QVERIFY(!cancel);
}

void TestFMStartFilters::colleaguesSave_isAskedAbout_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("saveEnabled");
    // The colleague removed 101 and added 103 after this window showed the filter; here
    // 102 was removed and 777 added.
    QTest::newRow("Trotzdem speichern: both changes") << 0 << QStringList{"100", "103", "777"}
                                                      << QStringList{"100", "103", "777"} << false;
    QTest::newRow("Neu laden: theirs") << 1 << QStringList{"100", "102", "103"} << QStringList{"100", "102", "103"}
                                       << false;
    QTest::newRow("Abbrechen: nothing") << 2 << QStringList{"100", "102", "103"} << QStringList{"100", "101", "777"}
                                        << true;
}

void TestFMStartFilters::colleaguesSave_isAskedAbout()
{
    QFETCH(int, choice);
    QFETCH(QStringList, held);
    QFETCH(QStringList, shown);
    QFETCH(bool, saveEnabled);
    Fixture f;
    FilterKeeper keeper(f);
    f.store.known.insert(QStringLiteral("A103"), QStringLiteral("Bez 103"));
    showKasse(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.gridRow = 3;
    f.window.BULoe_Click();
    // The colleague's save.
    f.store.filters[QStringLiteral("A12")].remove(f.store.filters[QStringLiteral("A12")].keys().at(1));
    f.store.add(A, QStringLiteral("12"), QStringLiteral("103"));
    keeper.time = QStringLiteral("2026-12-13T10:30:00.000Z");
    keeper.changedBy(QStringLiteral("KOL"), QStringLiteral("Kollege Otto"), QStringLiteral("A12"));
    f.messages.choices = {choice};

    f.window.BuSpeich_Click();

    QCOMPARE(f.messages.shown.size(), 1);
    // The expected text is built the same way as the window's, in the local time zone, so the
    // check holds wherever the test runs.
    const QString when = QDateTime::fromString(keeper.time, Qt::ISODateWithMs).toLocalTime().toString(
        QStringLiteral("dd.MM.yyyy HH:mm"));
    QCOMPARE(f.messages.shown[0].text,
             QStringLiteral("Der Filter wurde inzwischen von Kollege Otto geändert (%1).").arg(when));
    QCOMPARE(f.messages.shown[0].choices, Choices);
    QStringList onServer = f.store.numbers(A, QStringLiteral("12"));
    onServer.sort();
    QCOMPARE(onServer, held);
    // Cancel leaves the grid unread, so its rows stay as the user left them.
    if (choice != 2)
        QVERIFY(f.window.fetchAllRows());
    QStringList inGrid = f.tableNumbers();
    inGrid.sort();
    QCOMPARE(inGrid, shown);
    QCOMPARE(f.BuSpeich.enabled, saveEnabled);
    // Only Cancel leaves changes pending in the table.
    QCOMPARE(f.window.table().hasChanges(), choice == 2);
    // Once saved or read afresh, the next save is based on the filter as it is now.
    if (choice != 2) {
        // After saving or reloading, one more save must not ask again, so the message count stays
        // at one. 102 is typed after "both" because the server no longer holds it.
        QVERIFY(f.typeNewRow(choice == 0 ? QStringLiteral("102") : QStringLiteral("777")));
        f.window.BuSpeich_Click();
        QCOMPARE(f.messages.shown.size(), 1);
    }
}

void TestFMStartFilters::ownSaves_areNeverAskedAbout()
{
    Fixture f;
    FilterKeeper keeper(f);
    showKasse(f);
    // Three saves, each adding one known article, all happen without a question even though each
    // save moves the filter on.
    for (const char* number : {"777", "778", "779"}) {
        f.store.known.insert(A + QString::fromLatin1(number), QStringLiteral("Neu"));
        QVERIFY(f.typeNewRow(QString::fromLatin1(number)));
        f.window.BuSpeich_Click();
    }
    QCOMPARE(f.messages.shown.size(), 0);
    QCOMPARE(keeper.saves, 3);
    QCOMPARE(f.store.numbers(A, QStringLiteral("12")).size(), 6);
    // One call a save, then the tills.
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.aendern")).size(), 3);
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")).size(), 0);
    QCOMPARE(f.store.tillHandovers, 3);
    QVERIFY2(f.status.text().startsWith(QStringLiteral("1 hinzugefügt, 0 entfernt – an die Kassen übergeben")),
             qPrintable(f.status.text()));
}

void TestFMStartFilters::history_ofTheFilterAndOfARow()
{
    Fixture f;
    FilterKeeper keeper(f);
    showKasse(f);
    f.window.mVerlauf_Click();
    // A grid row whose number has a leading zero gives the history the number 101.
    f.grid.current = QStringList{QStringLiteral("0101"), QStringLiteral("Bez 101")};
    f.window.TDBGrid1_History();
    f.grid.current = QStringList{QString(), QString()};
    f.window.TDBGrid1_History(); // the new-row line: the whole filter

    // The filter's own history and the new-row line both carry no number. Type, filter and
    // description come from the shown filter.
    QCOMPARE(f.histories.size(), 3);
    QCOMPARE(f.histories[0].typ, A);
    QCOMPARE(f.histories[0].filter, QStringLiteral("12"));
    QCOMPARE(f.histories[0].description, QStringLiteral("KASSE"));
    QCOMPARE(f.histories[0].number, QString());
    QCOMPARE(f.histories[1].number, QStringLiteral("101"));
    QCOMPARE(f.histories[2].number, QString());
}

void TestFMStartFilters::olderServer_savesEntryByEntry()
{
    // Without a FilterKeeper, the save takes one entry-by-entry call and never the change call,
    // and no question is asked. History stays off while import is on.
    Fixture f; // a server without change counts
    showKasse(f);
    QVERIFY(f.typeNewRow(QStringLiteral("777")));
    f.window.BuSpeich_Click();
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.speichern")).size(), 1);
    QCOMPARE(f.server.lines(QStringLiteral("call Filter.Auswahl.aendern")).size(), 0);
    QCOMPARE(f.messages.shown.size(), 0);
    QVERIFY(!f.mVerlauf.enabled);
    QVERIFY(f.mImportieren.enabled);
}

QTEST_GUILESS_MAIN(TestFMStartFilters)
#include "tst_fmstartfilters.moc"
