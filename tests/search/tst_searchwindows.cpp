// The three search dialogs as Qt windows, offscreen, against a real korvexd with the
// demo data, opened through the launchers as the main window's grid opens them.
// With KORVEX_SCREENSHOTS set to a folder, each dialog is saved there as a PNG.
#include "KorvexdProcess.h"
#include "fakes/SessionHarness.h"

#include "db/net/TcpDbFactory.h"
#include "search/qt/SearchDialogs.h"
#include "ui/MaskedTextBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using korvex::KorvexSu;
using korvex::SearchDialogs;
using korvex::TcpDbFactory;
using korvex::test::KorvexdProcess;
using korvex::test::SessionHarness;

namespace {

// Runs `work` once the modal dialog named `name` is up (polling, since the launcher
// blocks in the dialog's own event loop).
void whenModal(const QString& name, std::function<void(QDialog&)> work)
{
    // Parented to qApp rather than the caller, so the timer keeps polling after whenModal returns,
    // while the launcher sits in the dialog's event loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, work = std::move(work)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Another modal window, such as a message box or a different dialog, keeps the timer
        // polling until the named dialog is the active modal one and is visible.
        if (!dialog || dialog->objectName() != name || !dialog->isVisible())
            return;
        // Stopping and deleteLater make work run exactly once. The timer is deleted only after
        // this slot returns.
        timer->stop();
        timer->deleteLater();
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog, 2000); // key events want an active window; offscreen may not tell
        // work runs inside the dialog's own event loop. A double-click, Enter or Escape that
        // closes the dialog lets the launcher return only after work has finished. Nested
        // whenModal calls rely on this.
        work(*dialog);
    });
    timer->start();
}

void screenshot(QWidget& window, const QString& name)
{
    // Without KORVEX_SCREENSHOTS nothing is written. The save result is ignored, so a missing
    // folder does not fail a test.
    const QString folder = qEnvironmentVariable("KORVEX_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(folder + u'/' + name + u".png"_s);
}

// Waits until cond holds, letting the window paint and ask for rows.
bool waitFor(const std::function<bool()>& cond, int ms = 20000)
{
    // qWaitFor keeps processing events while it waits and returns false once ms pass without cond
    // holding.
    return QTest::qWaitFor(cond, ms);
}

QString cell(QTableView* view, int row, int column)
{
    // An index outside the model is invalid, and its data converts to an empty string, so reading
    // past the last row gives "".
    return view->model()->index(row, column).data().toString();
}

} // namespace

// Each test arms whenModal for its dialog and then calls the launcher, which blocks until the
// dialog closes. The checks inside the lambda collect a failure text instead of using QVERIFY,
// because QVERIFY would only return from the lambda; the text is checked after the launcher
// returns.
class TestSearchWindows final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void articleSearchPagesThroughAllHits();
    void customerSearchReturnsTheHitChosenWithEnter();
    void supplierSearchFromTheArticleDialog();

private:
    // All hits of an article search text, read from the server four at a time.
    QStringList serverHits(const QString& text);

    std::unique_ptr<KorvexdProcess> m_server;
    std::unique_ptr<SessionHarness> m_h;
    // Destroyed in cleanupTestCase in reverse order: dialogs first, then the harness, then the
    // server is stopped.
    std::unique_ptr<SearchDialogs> m_search;
};

void TestSearchWindows::initTestCase()
{
    QVERIFY2(KorvexdProcess::available(), "korvexd is not built");
    m_server = std::make_unique<KorvexdProcess>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_h = std::make_unique<SessionHarness>([] { return std::make_unique<TcpDbFactory>(); });
    // The command line carries the sign-on values followed by the host and port of the server this
    // test started; SignOn then reads them.
    m_h->commandLine = u"1 0 DEM demo %1 %2 KORVEX"_s.arg(m_server->host()).arg(m_server->port());
    QVERIFY(m_h->api.SignOn());
    m_search = std::make_unique<SearchDialogs>(m_h->api, nullptr);
}

void TestSearchWindows::cleanupTestCase()
{
    m_search.reset();
    m_h.reset();
    if (m_server)
        QVERIFY2(m_server->stop(), qPrintable(m_server->log()));
}

QStringList TestSearchWindows::serverHits(const QString& text)
{
    // A separate connection, so reading the expected hits does not touch the session the dialogs
    // use.
    TcpDbFactory factory;
    if (!factory.connect(m_server->connectionString()))
        return {};
    factory.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
    auto windows = factory.newObject(u"KX.Windows"_s);
    windows->call(u"Xecute"_s, {u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s});
    QStringList numbers;
    // The sixth field is "J", the same value the test expects the dialog's SAKTIV filter to show,
    // so both searches use the same filter.
    QString page = windows->call(u"Xecute"_s, {KorvexSu::firstPageCommand({text, {}, {}, {}, {}, u"J"_s, {}})}).toString();
    // A full page asks for the next one, and a short or empty page ends the loop. For example,
    // pages of 4, 4 and 1 hits stop after the third. When the last page is full, the following
    // call returns empty.
    while (!page.isEmpty()) {
        for (const QString& hit : page.split(QChar(0xFF)))
            numbers.append(hit.section(u'`', 0, 0));
        if (page.split(QChar(0xFF)).size() < KorvexSu::ArticlePage)
            break;
        page = windows->call(u"Xecute"_s, {u"D GETARN^KXCLSU"_s}).toString();
    }
    windows->close();
    return numbers;
}

void TestSearchWindows::articleSearchPagesThroughAllHits()
{
    const QStringList expected = serverHits(u"G"_s);
    // More than 8 hits means that, at four per page, paging has to go past the second page.
    QVERIFY2(expected.size() > 8, qPrintable(QString::number(expected.size())));
    QString failure;
    int rows = -1;
    QString rowFive;
    whenModal(u"FMArtsu"_s, [&](QDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>(u"SKBEZ"_s);
        auto* view = dialog.findChild<QTableView*>(u"ARTSULI"_s);
        auto* aktiv = dialog.findChild<QComboBox*>(u"SAKTIV"_s);
        // The filters count as loaded when SAKTIV shows "J" and SHGRP has more entries than one.
        if (aktiv->currentText() != u"J"_s || dialog.findChild<QComboBox*>(u"SHGRP"_s)->count() < 2)
            failure = u"the filters are not loaded"_s;
        text->setFocus();
        // The lowercase letter is typed on purpose, so the check below shows the mask's
        // upper-casing.
        QTest::keyClicks(text, u"g"_s);
        if (text->text() != u"G"_s)
            failure = u"the mask did not upper-case: %1"_s.arg(text->text());
        QTest::keyClick(text, Qt::Key_Return); // Enter starts the search
        if (!waitFor([&] { return view->model()->rowCount() == 6; }))
            failure = u"the first page shows %1 rows"_s.arg(view->model()->rowCount());
        // After the search, focus must move to the list, with its first row selected.
        if (dialog.focusWidget() != view)
            failure = u"the list has no focus"_s;
        else if (view->selectionModel()->selectedRows().value(0).row() != 0)
            failure = u"the first hit is not selected but row %1"_s.arg(view->selectionModel()->selectedRows().value(0).row());
        screenshot(dialog, u"FMArtsu"_s);
        // Scrolling to the end asks for the unloaded rows, page after page.
        waitFor([&] {
            view->scrollToBottom();
            return m_search->su().articleSearchEnded();
        });
        // A short extra wait in case the last rows reach the model after the end is reported.
        waitFor([&] { return view->model()->rowCount() == expected.size(); }, 2000);
        rows = view->model()->rowCount();
        for (int row = 0; row < rows; ++row) {
            if (cell(view, row, 0) != expected.at(row))
                failure = u"row %1 shows %2"_s.arg(row + 1).arg(cell(view, row, 0));
        }
        // Back at the top, a short wait lets the layout settle, so visualRect gives the fifth
        // row's real position.
        view->scrollToTop();
        QTest::qWait(50);
        const QRect fifth = view->visualRect(view->model()->index(4, 1));
        rowFive = cell(view, 4, 0);
        // The click selects row index 4. The double-click takes it, which closes the dialog and
        // hands that article number back to kx_ar_su.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, fifth.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, fifth.center());
    });
    const QString chosen = m_search->launchers().kx_ar_su();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(rows, expected.size());
    QCOMPARE(chosen, expected.at(4));
    QCOMPARE(chosen, rowFive);
    // Nothing may have gone through the harness's message display during the search.
    QVERIFY(m_h->messages.shown.isEmpty());
}

void TestSearchWindows::customerSearchReturnsTheHitChosenWithEnter()
{
    QString failure;
    QString first;
    whenModal(u"FMKnrsu"_s, [&](QDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>(u"SKBEZ"_s);
        auto* view = dialog.findChild<QTableView*>(u"KNRSULI"_s);
        auto* groups = dialog.findChild<QComboBox*>(u"SKGRP"_s);
        if (dialog.focusWidget() != text)
            failure = u"the search field has no focus"_s;
        if (groups->count() != 7) // the empty entry and the six active groups
            failure = u"%1 customer groups"_s.arg(groups->count());
        QTest::keyClicks(text, u"m"_s);
        text->insert(u"ü"_s); // typed, as far as the mask is concerned (keyClicks takes ASCII only)
        QTest::keyClick(text, Qt::Key_Return);
        // Traced: "m" becomes "M", and the inserted "ü" becomes "UE", which together give "MUE".
        if (text->text() != u"MUE"_s)
            failure = u"search text %1"_s.arg(text->text());
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"BUSuch"_s), Qt::LeftButton);
        // The row count is read right after the click with no wait, so the search has to fill the
        // list before the click returns.
        if (view->model()->rowCount() < 1)
            failure = u"no customer found"_s;
        // The short wait lets the dialog paint before it is grabbed.
        QTest::qWait(20);
        screenshot(dialog, u"FMKnrsu"_s);
        first = cell(view, 0, 0);
        if (dialog.focusWidget() != view || view->selectionModel()->selectedRows().value(0).row() != 0)
            failure = u"the first hit is not selected in the focused list"_s;
        // Enter on the focused list takes the selected first hit, and its number is what kx_knr_su
        // must return.
        QTest::keyClick(view, Qt::Key_Return);
    });
    const QString chosen = m_search->launchers().kx_knr_su();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(chosen, first);
}

void TestSearchWindows::supplierSearchFromTheArticleDialog()
{
    // The start of a supplier's short description, among those of account kind 1 (the
    // kind searched when none is chosen).
    TcpDbFactory factory;
    QVERIFY(factory.connect(m_server->connectionString()));
    factory.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
    // The fourth parameter "1" picks account kind 1, and the first row's column 2 gives the letter
    // typed into the supplier dialog. The connection is dropped before any dialog opens.
    auto kindOne = factory.createResultSet(u"KX.Windows"_s, u"KkrSuche"_s);
    kindOne->execute({u"1"_s, u"L"_s, u""_s, u"1"_s});
    QVERIFY(kindOne->next());
    const QString supplierText = kindOne->column(2).toString().left(1);
    kindOne->close();
    factory.disconnect();

    QString failure;
    QString supplier;
    QString supplierName;
    whenModal(u"FMArtsu"_s, [&](QDialog& articles) {
        auto* slnr = articles.findChild<QLineEdit*>(u"SLNR"_s);
        auto* lbez = articles.findChild<QLineEdit*>(u"LBEZ"_s);
        // Armed from inside the article dialog's work, so it polls within that dialog's event loop
        // and fires once the supplier dialog is on top.
        whenModal(u"FMLnrsu"_s, [&](QDialog& suppliers) {
            auto* text = suppliers.findChild<QLineEdit*>(u"SKBEZ"_s);
            auto* view = suppliers.findChild<QTableView*>(u"LNRSULI"_s);
            if (suppliers.parentWidget() != &articles)
                failure = u"the supplier dialog is not over the article dialog"_s;
            // Five entries must be loaded in the account kind list before typing.
            if (suppliers.findChild<QComboBox*>(u"SSKTOK"_s)->count() != 5)
                failure = u"the account kinds are not loaded"_s;
            QTest::keyClicks(text, supplierText);
            QTest::mouseClick(suppliers.findChild<QPushButton*>(u"BUSuch"_s), Qt::LeftButton);
            QTest::qWait(20);
            screenshot(suppliers, u"FMLnrsu"_s);
            // The second hit is needed. Without it the dialog is closed, so the key click below
            // returns and the failure is reported.
            if (view->model()->rowCount() < 2) {
                failure = u"no suppliers found"_s;
                suppliers.close();
                return;
            }
            // Row index 1's number and its column 2, read before the double-click closes the
            // dialog.
            supplier = cell(view, 1, 0);
            supplierName = cell(view, 1, 2);
            const QRect second = view->visualRect(view->model()->index(1, 1));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
        });
        slnr->setFocus();
        // Pressed in SLNR, Home opens the supplier dialog. keyClick returns only after that dialog
        // closes, so the checks below see the supplier taken there.
        QTest::keyClick(slnr, Qt::Key_Home);
        if (slnr->text() != supplier)
            failure = u"SLNR shows %1, not %2"_s.arg(slnr->text(), supplier);
        // LBEZ must equal the name formatted by MaskedTextBox::masked with that pattern, not the
        // raw name.
        if (lbez->text() != korvex::MaskedTextBox::masked(u">CCCCCCCCCCCCCCCCCC"_s, supplierName))
            failure = u"LBEZ shows %1, not the name %2"_s.arg(lbez->text(), supplierName);
        // Escape closes the article dialog without a choice, so kx_ar_su must return an empty
        // string.
        QTest::keyClick(slnr, Qt::Key_Escape);
    });
    const QString chosen = m_search->launchers().kx_ar_su();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!supplier.isEmpty());
    QCOMPARE(chosen, QString()); // closed with Escape
    QVERIFY(m_h->messages.shown.isEmpty());
}

QTEST_MAIN(TestSearchWindows)
#include "tst_searchwindows.moc"
