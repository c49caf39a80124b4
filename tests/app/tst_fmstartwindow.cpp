/*
 * Tests FMStartWindow as a real Qt widget whose server calls go to the fake database of a
 * SessionHarness. Each test builds a Fixture that signs on as DEM through the command line and
 * seeds two article filters, 7 and 12. The tests then find widgets and actions by object name and
 * check captions, order, enablement and what the fake server was sent. Several tests replace the
 * database's onCall hook to answer row reads (ArtPosLesen, PosLesenBlock) and to record saves, and
 * blockAnswer builds the block replies from a one-entry function. The save test also hooks the
 * harness's event processing to inject user input while a save runs.
 */
#include "app/qt/FMStartWindow.h"
#include "fakes/FakeSearchLaunchers.h"
#include "fakes/SessionHarness.h"
#include "signin/MainWindowPort.h"
#include "ui/qt/PrintPreviewDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace korvex;
using namespace korvex::test;

namespace {

// Gives the horizontal header captions of every column, left to right; a model with no columns
// gives an empty list.
QStringList headers(const QAbstractItemModel* model)
{
    QStringList result;
    for (int column = 0; column < model->columnCount(); ++column)
        result.append(model->headerData(column, Qt::Horizontal).toString());
    return result;
}

// Filter.Auswahl PosLesenBlock as korvexd answers it: the single reads' answers (entryAfter
// of a cursor) joined by "|", up to the end's.
QVariant blockAnswer(const std::function<QString(const QString&)>& entryAfter, const QVariantList& args)
{
    // The first answer is the entry after the cursor in args[3]; each further read starts from the
    // first "|"-field of the previous answer. For example, with the printing test's entryAfter,
    // cursor "" and count 3 give the answers for 500, 501 and 502.
    QStringList answers{entryAfter(args.value(3).toString())};
    // Stops at the count in args[4] or at an answer starting with "|", the end marker; that marker
    // is still joined into the reply, so the reader sees the end.
    while (answers.size() < args.value(4).toInt() && !answers.constLast().startsWith(u'|'))
        answers.append(entryAfter(answers.constLast().section(u'|', 0, 0)));
    return QVariant(answers.join(u'|'));
}

// Signed on as DEM through the command line, with two article filters on the server.
struct Fixture {
    SessionHarness h;
    FakeSearchLaunchers launchers;
    // Members are built in declaration order, so h and launchers exist before the window takes
    // references to them; moving window above them would hand it unbuilt objects.
    FMStartWindow window{h.api, {}, launchers};

    Fixture()
    {
        h.addUser(QStringLiteral("DEM"), QStringLiteral("demo"));
        // The start-up test expects the caption to show "Firma: 1", "Filiale: 0" and "Name DEM"
        // from this sign-on.
        h.commandLine = QStringLiteral("1 0 DEM demo");
        // Each row is key, number, description; the combo lists the numbers 7 and 12, and the
        // tests expect the descriptions shown in upper case.
        h.db.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("ArtBezeich"),
                     {{QStringLiteral("1||7"), QStringLiteral("7"), QStringLiteral("Gr}ne Woche")},
                      {QStringLiteral("1||12"), QStringLiteral("12"), QStringLiteral("Kasse")}});
    }

    // Looks a child up by object name; callers dereference the result unchecked, so the names used
    // here must match the window's exactly.
    template <typename T> T* child(const char* name) { return window.findChild<T*>(QString::fromLatin1(name)); }
    QComboBox* combo() { return child<QComboBox>("lifilter"); }

    // Starts the window and waits until it is active with both filters listed.
    bool showWithFilters()
    {
        window.load();
        window.show();
        // The combo is filled only after the window starts running, so this polls until both
        // filters are listed; a timeout returns false for the caller's QVERIFY.
        return QTest::qWaitForWindowActive(&window) && QTest::qWaitFor([this] { return combo()->count() == 2; });
    }
    // Chooses filter 12 from the list, as a click on it does.
    void chooseFilter12()
    {
        combo()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user interaction, so
        // the signal is emitted by hand to make the window load the filter.
        emit combo()->activated(1);
    }
};

} // namespace

class TestFMStartWindow : public QObject {
    Q_OBJECT

private slots:
    void controls_carryTheirCaptions();
    void bottomRow_isInItsOrder();
    void menus_haveTheirItems();
    void startUp_fillsTheComboAfterTheFirstTick();
    void pick_showsTheFilterAndItsDescription();
    void typedNumber_isLoadedOnEnter_andBySuchen();
    void keys_undoAndSaveFromTheGrid();
    void caption_isReachableForTheSignInDialog();
    void drucken_readsTheFilterAndOpensThePrintPreview();
    void save_takesNoInputButRepaints();
};

void TestFMStartWindow::controls_carryTheirCaptions()
{
    // Checks the captions before load; the grid starts disabled because no filter is shown yet.
    Fixture f;
    QCOMPARE(f.window.windowTitle(), QStringLiteral("KORVEX Listora"));
    QCOMPARE(f.child<QLabel>("Label1")->text(), QStringLiteral("Filter:"));
    QCOMPARE(f.child<QPushButton>("BUSuch")->text(), QStringLiteral("Suchen"));
    QCOMPARE(headers(f.combo()->model()), QStringList({"Nr.", "Bezeichnung"}));
    auto* grid = f.child<QTableView>("TDBGrid1");
    QCOMPARE(headers(grid->model()), QStringList({"Code", "Bezeichnung"}));
    QVERIFY(!grid->isEnabled());
}

void TestFMStartWindow::bottomRow_isInItsOrder()
{
    Fixture f;
    f.window.show();
    // The buttons get their x positions only from the layout of a shown, exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QList<QPushButton*> row;
    for (const char* name : {"BULoe", "BUExport", "BUDruck", "BuSpeich", "BUAusstieg"})
        row.append(f.child<QPushButton>(name));
    // Sorting by x gives the on-screen left-to-right order, independent of the order of the names
    // above.
    std::sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QPushButton* button : row)
        texts.append(button->text());
    QCOMPARE(texts, QStringList({"Position Löschen", "Export", "Drucken", "Speichern", "Ausstieg"}));
}

void TestFMStartWindow::menus_haveTheirItems()
{
    Fixture f;
    // Each menu's items: text and shortcut, "-" a separator.
    const QList<std::pair<QString, QStringList>> expected{
        {QStringLiteral("&Datei"),
         {"&Login", "-", "&Importieren…", "&Speichern\tCtrl+S", "&Drucken…\tCtrl+P", "-", "&Beenden"}},
        {QStringLiteral("&Bearbeiten"), {"&Rückgängig\tCtrl+Z", "&Wiederholen\tCtrl+Y"}},
        {QStringLiteral("&Filter"),
         {"&Neu…", "&Umbenennen…", "&Kopieren…", "&Löschen…", "-", "&Verlauf…", "Verlauf des &Eintrags…\tCtrl+H",
          "-", "Neu l&aden\tF5"}},
        {QStringLiteral("&Hilfe"), {"Hilfe &über ...\tF1"}},
    };
    // Each top-level menu-bar action carries its menu, compared in order against expected.
    const QList<QAction*> menus = f.window.menuBar()->actions();
    QCOMPARE(menus.size(), expected.size());
    for (qsizetype i = 0; i < menus.size(); ++i) {
        QCOMPARE(menus[i]->text(), expected[i].first);
        QStringList items;
        for (QAction* item : menus[i]->menu()->actions()) {
            // Encodes each item the same way as expected: "-" for a separator, otherwise the text,
            // with a tab and the shortcut when it has one.
            if (item->isSeparator())
                items.append(QStringLiteral("-"));
            else if (item->shortcut().isEmpty())
                items.append(item->text());
            else
                items.append(item->text() + u'\t' + item->shortcut().toString());
        }
        QCOMPARE(items, expected[i].second);
    }
    const auto* redo = f.window.findChild<QAction*>(QStringLiteral("mWiederholen"));
    // shortcut() gives only the first of these, so the menu check above sees Ctrl+Y while
    // Ctrl+Shift+Z also redoes.
    QCOMPARE(redo->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    // Until a filter is shown there is nothing to take back, import or manage.
    f.window.load();
    // After load, with no filter chosen, these actions are all disabled; QVERIFY2 names the
    // failing action.
    for (const char* name : {"mRueckgaengig", "mWiederholen", "mImportieren", "mUmbenennen", "mKopieren",
                             "mFilterLoeschen", "mVerlauf"})
        QVERIFY2(!f.window.findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
}

void TestFMStartWindow::startUp_fillsTheComboAfterTheFirstTick()
{
    Fixture f;
    // Load alone sets the caption from the sign-on and leaves save and search disabled; the combo
    // stays empty until the window is shown.
    f.window.load();
    QCOMPARE(f.window.windowTitle(),
             QStringLiteral("KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: Name DEM"));
    QVERIFY(!f.child<QPushButton>("BuSpeich")->isEnabled());
    QVERIFY(!f.child<QPushButton>("BUSuch")->isEnabled());
    f.window.show();

    // Waits because the filters are listed only after the window's first tick.
    QTRY_COMPARE(f.combo()->count(), 2);
    QCOMPARE(f.child<QPushButton>("filttyp")->text(), QStringLiteral("Artikelfilter"));
    // Both columns are in the list; nothing is picked.
    QCOMPARE(f.combo()->model()->index(0, 0).data().toString(), QStringLiteral("7"));
    QCOMPARE(f.combo()->model()->index(0, 1).data().toString(), QStringLiteral("GRüNE WOCHE"));
    // An index of -1 means no filter is picked, so the grid stays disabled.
    QCOMPARE(f.combo()->currentIndex(), -1);
    QVERIFY(f.combo()->currentText().isEmpty());
    QVERIFY(!f.child<QTableView>("TDBGrid1")->isEnabled());
}

void TestFMStartWindow::pick_showsTheFilterAndItsDescription()
{
    Fixture f;
    QVERIFY(f.showWithFilters());

    f.chooseFilter12();

    // Choosing filter 12 fills its description, enables the grid and Suchen; save stays disabled
    // because nothing has changed yet.
    QCOMPARE(f.combo()->currentText(), QStringLiteral("12"));
    QCOMPARE(f.child<QLineEdit>("filtbez")->text(), QStringLiteral("KASSE"));
    QVERIFY(f.child<QTableView>("TDBGrid1")->isEnabled());
    QVERIFY(f.child<QPushButton>("BUSuch")->isEnabled());
    QVERIFY(!f.child<QPushButton>("BuSpeich")->isEnabled());

    // The type button empties the choice and lists the next type.
    QTest::mouseClick(f.child<QPushButton>("filttyp"), Qt::LeftButton);
    // The type button moves from article to customer filters; the fake holds no customer filters,
    // so the combo ends up empty and the grid disabled.
    QCOMPARE(f.child<QPushButton>("filttyp")->text(), QStringLiteral("Kundenfilter"));
    QVERIFY(f.combo()->currentText().isEmpty());
    QVERIFY(f.child<QLineEdit>("filtbez")->text().isEmpty());
    QCOMPARE(f.combo()->count(), 0);
    QVERIFY(!f.child<QTableView>("TDBGrid1")->isEnabled());
    // None of this shows a message box.
    QVERIFY(f.h.messages.shown.isEmpty());
}

void TestFMStartWindow::typedNumber_isLoadedOnEnter_andBySuchen()
{
    Fixture f;
    QVERIFY(f.showWithFilters());
    QLineEdit* edit = f.combo()->lineEdit();
    edit->setFocus();

    QTest::keyClicks(edit, QStringLiteral("7"));
    // Enter in the combo's own line edit loads filter 7 as a pick from the list would.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f.child<QLineEdit>("filtbez")->text(), QStringLiteral("GRüNE WOCHE"));
    QVERIFY(f.child<QTableView>("TDBGrid1")->isEnabled());

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("99"));
    // 99 is not among the filters; Suchen still loads it with an empty description and no message.
    QTest::mouseClick(f.child<QPushButton>("BUSuch"), Qt::LeftButton);
    QCOMPARE(f.combo()->currentText(), QStringLiteral("99"));
    QVERIFY(f.child<QLineEdit>("filtbez")->text().isEmpty());
    QVERIFY(f.child<QTableView>("TDBGrid1")->isEnabled());
    QVERIFY(f.h.messages.shown.isEmpty());

    // Enter loads a number that is not in the list as well.
    f.combo()->setCurrentIndex(0);
    // Picks filter 7 first so the description is filled and the next check shows Enter clearing
    // it.
    emit f.combo()->activated(0);
    QVERIFY(!f.child<QLineEdit>("filtbez")->text().isEmpty());
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("98"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f.combo()->currentText(), QStringLiteral("98"));
    QVERIFY(f.child<QLineEdit>("filtbez")->text().isEmpty());
    // Once a filter is shown, import is enabled, unlike right after load in the menus test.
    QVERIFY(f.child<QAction>("mImportieren")->isEnabled());
    QVERIFY(f.h.messages.shown.isEmpty());
}

void TestFMStartWindow::keys_undoAndSaveFromTheGrid()
{
    Fixture f;
    QStringList sent;
    // The filter reads as empty (ArtPosLesen answers only the end marker), every pasted code is
    // described as "Neu", and each saved code in args[3] is recorded.
    f.h.db.onCall = [&](const QString&, const QString& method,
                        const QVariantList& args) -> std::optional<QVariant> {
        if (method == QStringLiteral("ArtPosLesen"))
            return QVariant(QStringLiteral("|"));
        if (method == QStringLiteral("GetBezeich"))
            return QVariant(QStringLiteral("Neu"));
        if (method == QStringLiteral("speichern"))
            sent.append(args.value(3).toString());
        return QVariant();
    };
    QVERIFY(f.showWithFilters());
    f.chooseFilter12();
    auto* grid = f.child<QTableView>("TDBGrid1");
    f.window.logic().pasteCodes({QStringLiteral("777"), QStringLiteral("778")});
    // Two pasted rows plus the new-row line.
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(f.child<QAction>("mRueckgaengig")->text(), QStringLiteral("&Rückgängig: 2 Einträge einfügen"));
    grid->setFocus();

    // Ctrl+Z on the grid undoes the whole paste as one step, back to the new-row line alone, and
    // save is disabled again.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(!f.child<QPushButton>("BuSpeich")->isEnabled());
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(grid->model()->rowCount(), 3);
    // A number still open in "Code" goes with Ctrl+S.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    grid->edit(grid->currentIndex());
    auto* box = grid->findChild<QLineEdit*>(QStringLiteral("Code"));
    QVERIFY(box);
    QTest::keyClicks(box, QStringLiteral("779"));
    // Ctrl+S while the editor is still open commits 779 before saving, so all three codes go out,
    // in row order.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(sent, QStringList({"777", "778", "779"}));
    QVERIFY(f.h.messages.shown.isEmpty());
}

void TestFMStartWindow::caption_isReachableForTheSignInDialog()
{
    Fixture f;
    // The port is the window as the sign-in dialog sees it: its caption writes through to the
    // window title and its visibility follows the window.
    MainWindowPort& port = f.window.mainWindowPort();
    QVERIFY(!port.isVisible());
    port.setCaption(QStringLiteral("KORVEX Listora Benutzer: DEM|Name DEM"));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("KORVEX Listora Benutzer: DEM|Name DEM"));
    QCOMPARE(port.caption(), f.window.windowTitle());
    f.window.show();
    QVERIFY(port.isVisible());
}

void TestFMStartWindow::drucken_readsTheFilterAndOpensThePrintPreview()
{
    Fixture f;
    // Filter 12 holds 300 articles from 500 on.
    const auto entryAfter = [](const QString& cursor) {
        // Entries run 500 to 799, 300 in all; each answer is "n|n\nGießkanne\nn", whose first
        // field is the cursor for the next read, and from 800 on it answers the end marker "|".
        const int next = cursor.isEmpty() ? 500 : cursor.toInt() + 1;
        if (next >= 800)
            return QStringLiteral("|");
        const QString number = QString::number(next);
        return number + u'|' + number + QStringLiteral("\nGießkanne\n") + number;
    };
    // Single reads go on from the cursor in args[2], block reads go through blockAnswer, and any
    // other method gets no answer.
    f.h.db.onCall = [entryAfter](const QString&, const QString& method,
                                 const QVariantList& args) -> std::optional<QVariant> {
        if (method == QStringLiteral("ArtPosLesen"))
            return QVariant(entryAfter(args.value(2).toString()));
        if (method != QStringLiteral("PosLesenBlock"))
            return std::nullopt;
        return blockAnswer(entryAfter, args);
    };
    QVERIFY(f.showWithFilters());
    f.chooseFilter12();
    auto* grid = f.child<QTableView>("TDBGrid1");
    // Picking the filter reads only part of its 300 rows, so printing has to read the rest itself.
    QVERIFY(grid->model()->rowCount() < 300);

    QStringList previews;
    QTimer closer;
    // The preview runs modally, so mouseClick does not return until it closes; this timer fires
    // inside that nested loop, records the preview's title and rejects it.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&previews] {
        if (auto* preview = qobject_cast<PrintPreviewDialog*>(QApplication::activeModalWidget())) {
            previews.append(preview->windowTitle());
            preview->reject();
        }
    });
    closer.start(20);
    QTest::mouseClick(f.child<QPushButton>("BUDruck"), Qt::LeftButton);

    // Exactly one preview was opened.
    QCOMPARE(previews, QStringList{QStringLiteral("Druckvorschau - KORVEX Listora")});
    // Printing read all 300 rows into the grid.
    QCOMPARE(grid->model()->rowCount(), 301); // every row, and the new-row line
    QVERIFY(f.child<QPushButton>("BUDruck")->isEnabled());
    QVERIFY(f.h.messages.shown.isEmpty());
}


namespace {

// Counts the paint events a widget gets.
class PaintCounter final : public QObject {
public:
    // Counts Paint events through an event filter on the widget.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every event, paints included, still reach the widget.
        return false;
    }
};

} // namespace

void TestFMStartWindow::save_takesNoInputButRepaints()
{
    Fixture f;
    // Filter 12 holds 500 and 501; 777 is an article the server knows.
    QStringList held{QStringLiteral("500"), QStringLiteral("501")};
    QStringList sent;
    f.h.db.onCall = [&](const QString&, const QString& method,
                        const QVariantList& args) -> std::optional<QVariant> {
        // The cursor is the 1-based position of the last entry read; from cursor "" this gives
        // "1|500\nBez\n1", then "2|501\nBez\n2", then "|". The lambda is rebuilt on each call and
        // reads held by reference, so rows appended by a save show on the next read.
        const auto entryAfter = [&held](const QString& cursor) {
            const qsizetype next = cursor.isEmpty() ? 0 : cursor.toInt();
            if (next >= held.size())
                return QStringLiteral("|");
            return QString::number(next + 1) + u'|' + held[next] + QStringLiteral("\nBez\n") + QString::number(next + 1);
        };
        if (method == QStringLiteral("ArtPosLesen"))
            return QVariant(entryAfter(args.value(2).toString()));
        if (method == QStringLiteral("PosLesenBlock"))
            return blockAnswer(entryAfter, args);
        if (method == QStringLiteral("GetBezeich"))
            return QVariant(QStringLiteral("Neu"));
        // Records saves and deletions as "method code"; a save also adds the code to held, so
        // reading again lists it.
        if (method == QStringLiteral("speichern") || method == QStringLiteral("loeschen")) {
            sent.append(method + u' ' + args.value(3).toString());
            if (method == QStringLiteral("speichern"))
                held.append(args.value(3).toString());
        }
        return QVariant();
    };
    QVERIFY(f.showWithFilters());
    f.chooseFilter12();
    auto* grid = f.child<QTableView>("TDBGrid1");
    // 500 and 501 plus the new-row line.
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    f.window.logic().pasteCodes({QStringLiteral("777")});
    QCOMPARE(grid->model()->rowCount(), 4);
    grid->setFocus();
    // Row 0 is 500, the row a Delete during the save would remove.
    grid->selectRow(0);

    // In the middle of the save (the window's events run after each server call) the user
    // presses Delete, clicks the type button and "Speichern", types into the combo and
    // closes the window.
    PaintCounter painted(grid->viewport());
    int passes = 0;
    f.h.events.onProcess = [&] {
        // passes counts only calls made during the save, so the input below is injected once, on
        // the first such call.
        if (!f.window.logic().isSaving() || passes++ > 0)
            return;
        QTest::keyClick(grid, Qt::Key_Delete);
        QTest::mouseClick(f.child<QPushButton>("filttyp"), Qt::LeftButton);
        QTest::mouseClick(f.child<QPushButton>("BuSpeich"), Qt::LeftButton);
        QTest::keyClicks(f.combo()->lineEdit(), QStringLiteral("7"));
        f.window.close();
        // It repaints meanwhile.
        grid->viewport()->update();
        QCoreApplication::processEvents();
    };
    QTest::mouseClick(f.child<QPushButton>("BuSpeich"), Qt::LeftButton);
    // Clears the hook so later event processing no longer runs this lambda, which refers to locals
    // of this test.
    f.h.events.onProcess = nullptr;

    QVERIFY(passes > 0);
    QVERIFY(painted.paints > 0);
    // Only 777 is saved: the Delete sent no deletion, and the second Speichern started no second
    // save.
    QCOMPARE(sent, QStringList{QStringLiteral("speichern 777")});
    // The close, the type change and the typing during the save were all ignored.
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.child<QPushButton>("filttyp")->text(), QStringLiteral("Artikelfilter"));
    QCOMPARE(f.combo()->currentText(), QStringLiteral("12"));
    // After the save the filter is read again, now with 777 from held.
    QTRY_COMPARE(grid->model()->rowCount(), 4); // 500, 501, 777 and the new-row line
    QVERIFY(f.h.messages.shown.isEmpty());
    // The input is back once the save is over.
    grid->selectRow(0);
    QTest::keyClick(grid, Qt::Key_Delete);
    // The same Delete works once the save is done, taking 500 out.
    QCOMPARE(grid->model()->rowCount(), 3);
}

QTEST_MAIN(TestFMStartWindow)
#include "tst_fmstartwindow.moc"
