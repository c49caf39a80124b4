// The customer and supplier dialogs' logic and their searches on fakes.
#include "SearchFixture.h"

#include "db/core/KorvexError.h"
#include "ui/MessageBox.h"
#include "ui/MousePointer.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::KorvexError;
using korvex::MsgButtons;
using korvex::MsgIcon;
using korvex::NrSuDialog;
using korvex::Pointer;
using korvex::VirtualListRow;
using korvex::test::FakeCombo;
using korvex::test::FakeLabel;
using korvex::test::FakeMaskedTextBox;
using korvex::test::FakeVirtualList;
using korvex::test::SearchFixture;

namespace {

// The parts of one dialog, picked by the test's "customers" column.
struct Dialog {
    // Runs the customer and supplier search dialogs through the same cases, each case picking one
    // dialog by its customers column. Dialog bundles references to that dialog's logic, search
    // field, code combo, virtual list and note label, together with its trace prefix and list
    // name, so one test body serves both. The cases check the queries sent on load and on search,
    // the combo and list contents, and the cut at 500 hits. They also cover the refusal of an
    // empty search text, the error paths that close the result set and end the server operation,
    // and the choice returned through kx_knr_su and kx_lnr_su.
    NrSuDialog& logic;
    FakeMaskedTextBox& text;
    FakeCombo& combo;
    FakeVirtualList& list;
    FakeLabel& note;
    QString prefix;
    QString listName;
};

// Returns references into the fixture, so the Dialog must not outlive f; customers selects the knr
// dialog's parts, otherwise the lnr dialog's.
Dialog dialogOf(SearchFixture& f, bool customers)
{
    if (customers)
        return {f.knr, f.knrSKBEZ, f.SKGRP, f.KNRSULI, f.knrNote, u"FMKnrsu."_s, u"KNRSULI"_s};
    return {f.lnr, f.lnrSKBEZ, f.SSKTOK, f.LNRSULI, f.lnrNote, u"FMLnrsu."_s, u"LNRSULI"_s};
}

} // namespace

class TestNrSuDialogs final : public QObject {
    Q_OBJECT

private slots:
    void loadFillsColumnsAndCodes_data();
    void loadFillsColumnsAndCodes();
    void loadErrorKeepsTheCodesReadSoFar_data();
    void loadErrorKeepsTheCodesReadSoFar();
    void searchArguments_data();
    void searchArguments();
    void searchFillsTheTableAndSelectsTheFirstHit();
    void searchIsCutAt500Hits_data();
    void searchIsCutAt500Hits();
    void emptySearchTextIsRefused_data();
    void emptySearchTextIsRefused();
    void searchErrorKeepsTheList_data();
    void searchErrorKeepsTheList();
    void doubleClick_data();
    void doubleClick();
    void enterConvertsTheSearchText_data();
    void enterConvertsTheSearchText();
    void paintPutsTheFocusIntoTheSearchField();
};

void TestNrSuDialogs::loadFillsColumnsAndCodes_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("numberHeader");
    // Customers read their groups with the arguments 1, empty, J; suppliers read account kinds
    // with 1, L and two empty ones.
    QTest::newRow("customers") << true << u"execute KX.ParKundenGruppen.Gruppen(1, , J)"_s << u"KundenNr."_s;
    QTest::newRow("suppliers") << false << u"execute KX.KontoSammelKontoKreis.SaKontoBez(1, L, , )"_s
                               << u"Lieferant.Nr."_s;
}

void TestNrSuDialogs::loadFillsColumnsAndCodes()
{
    QFETCH(bool, customers);
    QFETCH(QString, query);
    QFETCH(QString, numberHeader);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    // Both row sets are loaded so that either dialog finds its codes; the } in the second name
    // comes back as ü in the combo.
    const QList<QVariantList> codes{{u"01"_s, u"Privatkunden"_s}, {u"02"_s, u"Gewerbekunden M}nchen"_s}};
    f.h.db.setRows(u"KX.ParKundenGruppen"_s, u"Gruppen"_s, codes);
    f.h.db.setRows(u"KX.KontoSammelKontoKreis"_s, u"SaKontoBez"_s, codes);
    d.logic.Form_Load();
    // Exactly one execute line is sent per load.
    QCOMPARE(f.h.db.lines(u"execute "_s), QStringList{query});
    QCOMPARE(d.combo.entries, (QStringList{QString(), u"01\nPrivatkunden"_s, u"02\nGewerbekunden München"_s}));
    QCOMPARE(d.list.headers(), (QStringList{numberHeader, u"K Bezeichnung"_s, u"Name"_s, u"PLZ"_s, u"Straße"_s}));
    // 7455 twips at 15 twips a pixel: 8 %, 20 %, 30 %, 8 %, 44 %, half to even.
    QCOMPARE(d.list.widths(), (QList<int>{40, 99, 149, 40, 219}));
    // After loading, the query's handle is closed and the server operation is ended.
    QCOMPARE(f.h.db.openHandles, 0);
    QCOMPARE(f.h.session.AccessDepth, 0);
    QCOMPARE(f.h.trace.entries(d.prefix + u"Form_Load"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
}

void TestNrSuDialogs::loadErrorKeepsTheCodesReadSoFar_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QString>("context");
    QTest::newRow("customers") << true << u"FMKnrsu.Form_Load Kundengruppen für Kundensuche"_s;
    QTest::newRow("suppliers") << false << u"FMLnrsu.Form_Load Lieferantensuche: Lieferantenarten"_s;
}

void TestNrSuDialogs::loadErrorKeepsTheCodesReadSoFar()
{
    QFETCH(bool, customers);
    QFETCH(QString, context);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    const QList<QVariantList> codes{{u"1"_s, u"Inland"_s}, {u"2"_s, u"EU"_s}};
    f.h.db.setRows(u"KX.ParKundenGruppen"_s, u"Gruppen"_s, codes);
    f.h.db.setRows(u"KX.KontoSammelKontoKreis"_s, u"SaKontoBez"_s, codes);
    // Every column read fails, so no code row gets in and the combo keeps only its leading empty
    // entry.
    f.h.db.failWhen(u"column "_s, KorvexError(5003, u"Verbindung unterbrochen"_s));
    // The log is cleared so that only the lines of this load remain.
    f.h.db.log.clear();
    d.logic.Form_Load();
    QCOMPARE(d.combo.entries, QStringList{QString()});
    QCOMPARE(f.h.messages.shown.size(), 1);
    // The message text opens with the operation's context and a full stop.
    QVERIFY2(f.h.messages.shown.first().text.startsWith(u"Vorgang: "_s + context + u'.'), qPrintable(f.h.messages.shown.first().text));
    // The error path closes the query and ends the server operation, like the normal one.
    QCOMPARE(f.h.db.openHandles, 0);
    QCOMPARE(f.h.session.AccessDepth, 0);
    // Only Start is traced; the error path writes no Ende entry.
    QCOMPARE(f.h.trace.entries(d.prefix + u"Form_Load"_s), QStringList{u"Start;;0"_s});
}

void TestNrSuDialogs::searchArguments_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QString>("execute");
    // The arguments are 1, K or L for the dialog, the search text, and the combo's code.
    QTest::newRow("customer group") << true << u"02"_s << u"execute KX.Windows.KkrSuche(1, K, MUELLER, 02)"_s;
    // Customer groups send the first two characters of the combo text, so "0345 X" gives 03.
    QTest::newRow("customer group: first two characters") << true << u"0345 X"_s
                                                          << u"execute KX.Windows.KkrSuche(1, K, MUELLER, 03)"_s;
    QTest::newRow("no customer group") << true << QString() << u"execute KX.Windows.KkrSuche(1, K, MUELLER, )"_s;
    QTest::newRow("account kind") << false << u"4|Dienstleister"_s
                                  << u"execute KX.Windows.KkrSuche(1, L, MUELLER, 4)"_s;
    // An empty account kind is sent as 1, while an empty customer group stays empty.
    QTest::newRow("no account kind is 1") << false << QString() << u"execute KX.Windows.KkrSuche(1, L, MUELLER, 1)"_s;
}

void TestNrSuDialogs::searchArguments()
{
    QFETCH(bool, customers);
    QFETCH(QString, comboText);
    QFETCH(QString, execute);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    d.text.setText(u"MUELLER"_s);
    d.combo.setText(comboText);
    d.logic.BUSuch_Click();
    QCOMPARE(f.h.db.lines(u"execute "_s), QStringList{execute});
}

void TestNrSuDialogs::searchFillsTheTableAndSelectsTheFirstHit()
{
    SearchFixture f;
    f.h.db.setRows(u"KX.Windows"_s, u"KkrSuche"_s, SearchFixture::partnerRows(3));
    f.knrSKBEZ.setText(u"M"_s);
    f.knr.BUSuch_Click();
    QCOMPARE(f.KNRSULI.rowCounts, QList<int>{3});
    // The list gets its 3 rows in one step and is redrawn once.
    QCOMPARE(f.KNRSULI.redrawCount, 1);
    QCOMPARE(f.KNRSULI.selected, 1);
    QCOMPARE(f.KNRSULI.focusCount, 1);
    QCOMPARE(f.knrNote.text, QString());
    // The hourglass shows once for the search and then gives way to the default pointer.
    QCOMPARE(f.h.pointer.history, (QList<Pointer>{Pointer::Hourglass, Pointer::Default}));
    VirtualListRow row;
    f.knr.KNRSULI_GetData(2, row);
    // partnerRows numbers partners from 10001 on; row 2 shows its number, short name, name, postal
    // code and street.
    QCOMPARE(row.texts.value(1), u"10002"_s);
    QCOMPARE(row.texts.value(2), u"KBEZ 1"_s);
    QCOMPARE(row.texts.value(3), u"Müller 1"_s);
    QCOMPARE(row.texts.value(4), u"80331"_s);
    QCOMPARE(row.texts.value(5), u"Hauptstraße 1"_s);
    // Even column 6, past the five headers, is reported white in a row other than the first.
    QCOMPARE(row.backColors.value(6), 0x00FFFFFFu);
    VirtualListRow first;
    f.knr.KNRSULI_GetData(1, first);
    QCOMPARE(first.backColors.value(1), 0x00B4FFFFu);
    QCOMPARE(f.h.trace.entries(u"FMKnrsu.KNRSULI_GetData"_s).first(), u"Start;2;0"_s);
    QCOMPARE(f.h.trace.entries(u"KorvexSU.getknrsu"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
    QCOMPARE(f.h.db.openHandles, 0);
    QCOMPARE(f.h.session.AccessDepth, 0);
}

void TestNrSuDialogs::searchIsCutAt500Hits_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("cut");
    // 500 is the limit: 700 and 501 hits are cut and get the note, while exactly 500 shows all of
    // them without it.
    QTest::newRow("700 customers") << true << 700 << 500 << true;
    QTest::newRow("500 customers") << true << 500 << 500 << false;
    QTest::newRow("501 suppliers") << false << 501 << 500 << true;
}

void TestNrSuDialogs::searchIsCutAt500Hits()
{
    QFETCH(bool, customers);
    QFETCH(int, hits);
    QFETCH(int, rows);
    QFETCH(bool, cut);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    f.h.db.setRows(u"KX.Windows"_s, u"KkrSuche"_s, SearchFixture::partnerRows(hits));
    d.text.setText(u"A"_s);
    d.logic.BUSuch_Click();
    QCOMPARE(d.list.rows, rows);
    QCOMPARE(d.note.text, cut ? u"Nur die ersten 500 Treffer – bitte den Suchbegriff eingrenzen"_s : QString());
    // Hit 500 is partner 10500; hit 501 stays empty even though the server had more.
    QCOMPARE(customers ? f.su.customerHit(500).Nr : f.su.supplierHit(500).Nr, u"10500"_s);
    QCOMPARE(customers ? f.su.customerHit(501).Nr : f.su.supplierHit(501).Nr, QString());

    // A narrower search takes the note away again.
    f.h.db.setRows(u"KX.Windows"_s, u"KkrSuche"_s, SearchFixture::partnerRows(2));
    d.logic.BUSuch_Click();
    QCOMPARE(d.note.text, QString());
    QCOMPARE(d.list.rows, 2);
}

void TestNrSuDialogs::emptySearchTextIsRefused_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QString>("cancelKind");
    // The two dialogs trace the cancel with different capitalisation.
    QTest::newRow("customers") << true << u"Ende Abbruch Suchbegriff zu Kurz"_s;
    QTest::newRow("suppliers") << false << u"Ende Abbruch Suchbegriff zu kurz"_s;
}

void TestNrSuDialogs::emptySearchTextIsRefused()
{
    QFETCH(bool, customers);
    QFETCH(QString, cancelKind);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    // Rows preset to 7 show that the refused search leaves the list untouched.
    d.list.rows = 7;
    d.logic.BUSuch_Click();
    QCOMPARE(f.h.messages.shown.size(), 1);
    QCOMPARE(f.h.messages.shown.first().text, u"Der Suchbegriff muss mindestens 1 Zeichen Lang sein"_s);
    QCOMPARE(f.h.messages.shown.first().title, u"Fehler: Suchbegriffseingabe"_s);
    QCOMPARE(f.h.messages.shown.first().buttons, MsgButtons::Ok);
    QCOMPARE(f.h.messages.shown.first().icon, MsgIcon::None);
    QCOMPARE(d.list.rows, 7);
    QVERIFY(d.list.rowCounts.isEmpty());
    // No query is sent for an empty text.
    QVERIFY(f.h.db.lines(u"query "_s).isEmpty());
    QCOMPARE(f.h.trace.entries(d.prefix + u"BUSuch_Click"_s), (QStringList{u"Start;;0"_s, cancelKind + u";;0"_s}));
}

void TestNrSuDialogs::searchErrorKeepsTheList_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("procedure");
    QTest::newRow("customers") << true << u"KorvexSu getknrsu Kundennummer Suche"_s << u"KorvexSU.getknrsu"_s;
    QTest::newRow("suppliers") << false << u"KorvexSu.getlnrsu Suche Lieferantennummer"_s << u"KorvexSU.getlnrsu"_s;
}

void TestNrSuDialogs::searchErrorKeepsTheList()
{
    QFETCH(bool, customers);
    QFETCH(QString, context);
    QFETCH(QString, procedure);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    d.list.rows = 7;
    f.h.db.setRows(u"KX.Windows"_s, u"KkrSuche"_s, SearchFixture::partnerRows(3));
    // Reading the next result row fails after the query has opened.
    f.h.db.failWhen(u"next KX.Windows.KkrSuche"_s, KorvexError(5003, u"Verbindung unterbrochen"_s));
    d.text.setText(u"A"_s);
    d.logic.BUSuch_Click();
    // The list keeps its 7 rows instead of a partial result.
    QCOMPARE(d.list.rows, 7);
    QCOMPARE(f.h.messages.shown.size(), 1);
    QVERIFY(f.h.messages.shown.first().text.startsWith(u"Vorgang: "_s + context + u'.'));
    QCOMPARE(f.h.trace.entries(procedure), (QStringList{u"Start;;0"_s, u"Ende mit Fehler;;0"_s}));
    // The result set is closed and the server operation ended on the error path too.
    QCOMPARE(f.h.db.lines(u"close KX.Windows.KkrSuche"_s).size(), 1);
    QCOMPARE(f.h.db.openHandles, 0);
    QCOMPARE(f.h.session.AccessDepth, 0);
    QCOMPARE(f.h.pointer.current, Pointer::Default);
}

void TestNrSuDialogs::doubleClick_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("chosen");
    // Customer row 3 gives 10003 and supplier row 1 gives 10001; with no hits or no selection
    // nothing is chosen.
    QTest::newRow("customer") << true << 3 << 3 << u"10003"_s;
    QTest::newRow("supplier") << false << 3 << 1 << u"10001"_s;
    QTest::newRow("no hits") << true << 0 << 0 << QString();
    QTest::newRow("no row selected") << false << 3 << 0 << QString();
}

void TestNrSuDialogs::doubleClick()
{
    QFETCH(bool, customers);
    QFETCH(int, hits);
    QFETCH(int, selected);
    QFETCH(QString, chosen);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    f.h.db.setRows(u"KX.Windows"_s, u"KkrSuche"_s, SearchFixture::partnerRows(hits));
    korvex::test::FakeModalShow& dialog = customers ? f.customerDialog : f.supplierDialog;
    // The search and the double-click run inside the modal show, where the launcher's dialog is
    // open.
    dialog.onShow = [&] {
        d.text.setText(u"A"_s);
        d.logic.BUSuch_Click();
        d.list.selected = selected;
        if (customers)
            f.knr.KNRSULI_DblClick();
        else
            f.lnr.LNRSULI_DblClick();
    };
    QCOMPARE(customers ? f.su.kx_knr_su() : f.su.kx_lnr_su(), chosen);
    QCOMPARE((customers ? f.knrForm : f.lnrForm).unloadCount, 1);
    // The double-click's last trace entry carries the chosen number, empty when nothing was
    // chosen.
    QCOMPARE(f.h.trace.entries(d.prefix + d.listName + u"_DblClick"_s).last(), u"Ende;"_s + chosen + u";0"_s);
}

void TestNrSuDialogs::enterConvertsTheSearchText_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QStringList>("keyUpTrace");
    QTest::addColumn<QStringList>("lostFocusTrace");
    QTest::newRow("customers") << true << QStringList{u"Start/Ende;;0"_s, u"Start/Ende;;0"_s}
                               << QStringList{u"Start;;0"_s, u"Ende;;0"_s};
    // Customers trace both key presses and a full LostFocus pair; suppliers trace no key presses
    // and a single LostFocus entry.
    QTest::newRow("suppliers") << false << QStringList{} << QStringList{u"Start/Ende;;0"_s};
}

void TestNrSuDialogs::enterConvertsTheSearchText()
{
    QFETCH(bool, customers);
    QFETCH(QStringList, keyUpTrace);
    QFETCH(QStringList, lostFocusTrace);
    SearchFixture f;
    const Dialog d = dialogOf(f, customers);
    d.text.textValue = u"müller"_s;
    d.logic.SKBEZ_KeyUp(65, 0);
    // A letter key leaves the text as typed.
    QCOMPARE(d.text.text(), u"müller"_s);
    d.logic.SKBEZ_KeyUp(13, 0);
    // Enter converts ü to UE and upper-cases the text.
    QCOMPARE(d.text.text(), u"MUELLER"_s);
    // Enter does not search in these dialogs.
    QVERIFY(f.h.db.lines(u"query "_s).isEmpty());
    QCOMPARE(f.h.trace.entries(d.prefix + u"SKBEZ_KeyUp"_s), keyUpTrace);
    QCOMPARE(f.h.trace.entries(d.prefix + u"SKBEZ_LostFocus"_s), lostFocusTrace);
}

void TestNrSuDialogs::paintPutsTheFocusIntoTheSearchField()
{
    SearchFixture f;
    f.knrSKBEZ.focusable = false; // not shown yet: ignored
    f.knr.Form_Paint();
    f.knrSKBEZ.focusable = true;
    f.knr.Form_Paint();
    // Both paints try to set the focus and are counted twice, and the first try, made while the
    // field cannot take the focus, raises no message.
    QCOMPARE(f.knrSKBEZ.focusCount, 2);
    QCOMPARE(f.h.trace.entries(u"FMKnrsu.Form_Paint"_s), (QStringList{u"Start/Ende;;0"_s, u"Start/Ende;;0"_s}));
    QVERIFY(f.h.messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestNrSuDialogs)
#include "tst_nrsudialogs.moc"
