// The history window: its logic on fakes, and its Qt window offscreen.
#include "app/FMVerlauf.h"
#include "app/qt/FMVerlaufWindow.h"
#include "fakes/FakeButton.h"
#include "fakes/FakeFileDialog.h"
#include "fakes/FakeForm.h"
#include "fakes/FakeLabel.h"
#include "fakes/FakeProgressDialog.h"
#include "fakes/FakeTextBox.h"
#include "fakes/FakeTimer.h"
#include "fakes/FakeVirtualList.h"
#include "fakes/SessionHarness.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace korvex;
using namespace korvex::test;

namespace {

// The history of filter A 12 on the server: `rows` changes, newest first; each row
// "time, DEM, Name DEM, hinzugefügt, <number>, , ". A number asked for narrows it.
struct Fixture {
    // Fakes for the window's controls, handed to FMVerlauf by reference in open, so they must
    // outlive it.
    SessionHarness h;
    FakeForm form;
    FakeTextBox number;
    FakeVirtualList list;
    FakeLabel note;
    FakeTimer pageTimer;
    FakeButton exportButton;
    FakeFileDialog fileDialog;
    FakeProgressDialog progress;
    // Server rows, each with seven columns and the number 1000 + i in column 4.
    QList<QVariantList> rows;
    // The parameters of each Verlauf query, in order.
    QList<QVariantList> queries;

    explicit Fixture(int count)
    {
        h.addUser(QStringLiteral("DEM"), QStringLiteral("demo"));
        h.commandLine = QStringLiteral("1 0 DEM demo");
        for (int i = 0; i < count; ++i)
            rows.append({QStringLiteral("2026-12-13T11:00:00.000Z"), QStringLiteral("DEM"), QStringLiteral("Name DEM"),
                         QStringLiteral("hinzugefügt"), QString::number(1000 + i), QString(), QString()});
        h.db.onQuery = [this](const QString&, const QString& query,
                              const QVariantList& params) -> std::optional<QList<QVariantList>> {
            // Answers only the Verlauf query; any other query gets no answer from this hook.
            if (query != QStringLiteral("Verlauf"))
                return std::nullopt;
            queries.append(params);
            QList<QVariantList> answer;
            for (const QVariantList& row : std::as_const(rows)) {
                // params[3] is the number asked for; an empty one keeps every row, otherwise only
                // rows whose number equals it, so "1003" keeps just row 3.
                if (params.value(3).toString().isEmpty() || row.value(4) == params.value(3))
                    answer.append(row);
            }
            return answer;
        };
    }

    std::unique_ptr<FMVerlauf> open(const QString& entry = {})
    {
        // The window is built only after a sign-on; a failed sign-on gives null.
        if (!h.api.SignOn())
            return nullptr;
        auto window = std::make_unique<FMVerlauf>(
            h.api,
            FMVerlaufControls{form, number, list, note, pageTimer, exportButton, fileDialog, progress},
            HistoryRequest{QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("KASSE"), entry});
        // Form_Load sends the first query and reads the first page, as the tests check right after
        // open.
        window->Form_Load();
        return window;
    }

    // The list paints rows 1 to `last`, then its events run (the page timer).
    void paint(FMVerlauf& window, int last)
    {
        // Asks for rows 1 to last, but no further than the list's row count, as a painting list
        // would.
        for (int row = 1; row <= last && row <= list.rows; ++row) {
            VirtualListRow out;
            window.LIVERLAUF_GetData(row, out);
        }
        // GetData only arms the page timer; further pages are read when it fires, here after the
        // painting.
        if (pageTimer.enabled)
            window.pageTimer_Timer();
    }
};

QString local(const QString& utc)
{
    // Converts the server's UTC time to local time in the window's format, so the expected text
    // holds in any time zone.
    return QDateTime::fromString(utc, Qt::ISODateWithMs).toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

class TestFMVerlauf : public QObject {
    Q_OBJECT

private slots:
    void load_showsTheFirstPageNewestFirst();
    void scrolling_readsFurtherPagesOutsidePainting();
    void number_narrowsTheHistory_data();
    void number_narrowsTheHistory();
    void export_writesEveryRowWithItsColumns();
    void serverFailure_isSaidOnceAndTheRowsStay();
    void access_isHeldWhileTheWindowIsOpen();
    void window_showsTheRowsAndClosesWithEscape();
};

void TestFMVerlauf::load_showsTheFirstPageNewestFirst()
{
    Fixture f(250);
    const auto window = f.open();
    QVERIFY(window);
    QCOMPARE(f.form.title, QStringLiteral("Verlauf – Artikelfilter 12 „KASSE“"));
    QCOMPARE(f.list.headers(),
             QStringList({"Zeit", "Benutzer", "Name", "Aktion", "Nummer", "Bezeichnung", "Kopiert von"}));
    QCOMPARE(f.queries,
             (QList<QVariantList>{{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("A"), QString()}}));
    QCOMPARE(window->rowsRead(), FMVerlauf::PageRows);
    // 100 rows read plus a fifth, 20, so the list can scroll on while more follow.
    QCOMPARE(f.list.rows, 120); // a fifth more while the history goes on
    QCOMPARE(f.list.selected, 1);
    QCOMPARE(f.note.text, QStringLiteral("100 Einträge gelesen, weitere folgen beim Blättern"));
    QCOMPARE(window->row(1), QStringList({local(QStringLiteral("2026-12-13T11:00:00.000Z")), "DEM", "Name DEM",
                                          "hinzugefügt", "1000", "", ""}));
}

void TestFMVerlauf::scrolling_readsFurtherPagesOutsidePainting()
{
    Fixture f(250);
    const auto window = f.open();
    // Server reads so far, counted by the fake's "next" and "rows" logs.
    const qsizetype reads = f.h.db.lines(QStringLiteral("next")).size() + f.h.db.lines(QStringLiteral("rows")).size();

    // Painting asks for rows beyond those read: nothing is read while it paints.
    VirtualListRow out;
    // Row 120 is past the 100 read: it comes back empty and arms the timer, with no server read
    // during painting.
    window->LIVERLAUF_GetData(120, out);
    QCOMPARE(out.texts.value(5), QString());
    QVERIFY(f.pageTimer.enabled);
    QCOMPARE(f.h.db.lines(QStringLiteral("next")).size() + f.h.db.lines(QStringLiteral("rows")).size(), reads);

    // One page on: 200 rows read and 240 listed, again a fifth more.
    window->pageTimer_Timer();
    QVERIFY(!f.pageTimer.enabled);
    QCOMPARE(window->rowsRead(), 200);
    QCOMPARE(f.list.rows, 240);
    // Painting to 240 and the timer read the last 50, after which the list holds exactly 250.
    f.paint(*window, 240);
    QCOMPARE(window->rowsRead(), 250);
    QVERIFY(window->allRead());
    QCOMPARE(f.list.rows, 250);
    QCOMPARE(f.note.text, QStringLiteral("250 Einträge"));
    VirtualListRow last;
    window->LIVERLAUF_GetData(250, last);
    // Row 250 is server row 249, number 1249.
    QCOMPARE(last.texts.value(5), QStringLiteral("1249"));
    QCOMPARE(f.h.db.openHandles, 0); // the result set is closed once read to its end
}

void TestFMVerlauf::number_narrowsTheHistory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("note");
    QTest::newRow("one entry") << "1007" << 1 << "1 Eintrag";
    QTest::newRow("no such entry") << "5" << 0 << "Keine Einträge";
    // An empty number lifts the narrowing: all 30 rows.
    QTest::newRow("every entry") << "" << 30 << "30 Einträge";
}

void TestFMVerlauf::number_narrowsTheHistory()
{
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QFETCH(QString, note);
    Fixture f(30);
    // Opened for entry 1003, the box is prefilled and only that entry's one row is read.
    const auto window = f.open(QStringLiteral("1003"));
    QCOMPARE(f.number.text(), QStringLiteral("1003"));
    QCOMPARE(window->rowsRead(), 1);

    f.number.setText(typed);
    window->BUAnzeigen_Click();

    QCOMPARE(f.queries.last().value(3).toString(), typed);
    QCOMPARE(window->rowsRead(), rows);
    QCOMPARE(f.list.rows, rows);
    QCOMPARE(f.note.text, note);
    // The first row is selected only when there is one.
    QCOMPARE(f.list.selected, rows > 0 ? 1 : 0);
    // Anything but digits is refused before the server is asked.
    f.number.setText(QStringLiteral("1a"));
    window->BUAnzeigen_Click();
    QCOMPARE(f.h.messages.texts(),
             QStringList{QStringLiteral("Bitte eine Nummer aus Ziffern eingeben, oder nichts für alle Einträge.")});
    // A refused input leaves the rows of the last query in place.
    QCOMPARE(window->rowsRead(), rows);
}

void TestFMVerlauf::export_writesEveryRowWithItsColumns()
{
    // 150 rows is more than the first page, so the export must read the rest first.
    Fixture f(150);
    f.rows[0][5] = QStringLiteral("Gießkannen");
    const auto window = f.open();
    QTemporaryDir dir;
    f.fileDialog.answer = dir.filePath(QStringLiteral("verlauf.csv"));

    window->BUExport_Click();

    QFile file(f.fileDialog.answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 150 lines, each ending in "\r\n", so splitting on '\n' leaves a '\r' on each line.
    QCOMPARE(lines.size(), 151); // and the empty text after the last line end
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBF")); // as the grid's export
    // The first line is the newest row after three leading bytes, with fields joined by ";" and
    // the empty last column kept.
    QCOMPARE(QString::fromUtf8(lines[0].mid(3)), QStringLiteral("%1;DEM;Name DEM;hinzugefügt;1000;Gießkannen;\r")
                                                      .arg(local(QStringLiteral("2026-12-13T11:00:00.000Z"))));
    QVERIFY(window->allRead());
    QCOMPARE(f.fileDialog.requests[0].title, QStringLiteral("Export - File"));
}

void TestFMVerlauf::serverFailure_isSaidOnceAndTheRowsStay()
{
    Fixture f(250);
    const auto window = f.open();
    // From here every "next" and "rows" read fails with error 9003.
    f.h.db.failWhen(QStringLiteral("next"), KorvexError(9003, QStringLiteral("weg")));
    f.h.db.failWhen(QStringLiteral("rows"), KorvexError(9003, QStringLiteral("weg")));
    // The rows already fetched in a batch by the client come first; the failure when it
    // asks for more.
    for (int i = 0; i < 5 && !window->allRead(); ++i)
        f.paint(*window, f.list.rows);

    // Reading stops at the first failure, so only one message shows; its text names the failed
    // step.
    QCOMPARE(f.h.messages.shown.size(), 1);
    QVERIFY2(f.h.messages.shown[0].text.contains(QStringLiteral("FMVerlauf Verlauf lesen")),
             qPrintable(f.h.messages.shown[0].text));
    QVERIFY(window->allRead());
    // The first page of 100 rows stays, and the list shrinks to exactly the rows read.
    QVERIFY(window->rowsRead() >= 100);
    QCOMPARE(f.list.rows, window->rowsRead());
}

void TestFMVerlauf::access_isHeldWhileTheWindowIsOpen()
{
    Fixture f(250);
    const auto window = f.open();
    // The idle release cannot close the result set the window reads on from.
    QCOMPARE(f.h.session.AccessDepth, 1);
    QCOMPARE(f.h.server.lockTimerEnabled, false);
    // Unload releases the access, turns the lock timer on again and closes the open result set.
    window->Form_Unload();
    QCOMPARE(f.h.session.AccessDepth, 0);
    QCOMPARE(f.h.server.lockTimerEnabled, true);
    QCOMPARE(f.h.db.openHandles, 0);
}

void TestFMVerlauf::window_showsTheRowsAndClosesWithEscape()
{
    Fixture f(250);
    QVERIFY(f.h.api.SignOn());
    int shownRows = 0;
    QString firstNumber;
    // A zero-time shot runs once run below has opened its modal window, so the window is found as
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return;
        (void)QTest::qWaitForWindowExposed(window);
        auto* list = window->findChild<QTableView*>(QStringLiteral("LIVERLAUF"));
        // Scrolling to the end reads on, page by page.
        for (int i = 0; i < 10; ++i) {
            // Each scroll to the bottom, with a 20 ms wait, lets the page timer read another page;
            // ten rounds reach all 250 rows.
            list->scrollToBottom();
            QTest::qWait(20);
        }
        shownRows = list->model()->rowCount();
        firstNumber = list->model()->index(0, 4).data().toString();
        // Escape closes the window, which lets run return.
        QTest::keyClick(list, Qt::Key_Escape);
    });
    FMVerlaufWindow::run(f.h.api, {QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("KASSE"), QString()},
                         nullptr);
    QCOMPARE(shownRows, 250);
    QCOMPARE(firstNumber, QStringLiteral("1000"));
    // Closing released the access the window held.
    QCOMPARE(f.h.session.AccessDepth, 0);
}

QTEST_MAIN(TestFMVerlauf)
#include "tst_fmverlauf.moc"
