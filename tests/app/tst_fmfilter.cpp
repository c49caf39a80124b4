// The filter dialog: its logic on fakes, and its Qt window offscreen.
#include "app/FMFilter.h"
#include "app/FilterService.h"
#include "app/qt/FMFilterWindow.h"
#include "fakes/FakeButton.h"
#include "fakes/FakeCombo.h"
#include "fakes/FakeForm.h"
#include "fakes/FakeLabel.h"
#include "fakes/FakeTextBox.h"
#include "fakes/SessionHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace korvex;
using namespace korvex::test;

// Lets FilterDialogMode serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(korvex::FilterDialogMode)

namespace {

const QString Stand = QStringLiteral("5|DEM|Name DEM|2026-12-13T11:00:00.000Z");

// Signed on as DEM; the server proposes 31 for articles and 8 for customers, and knows
// filter 12; `calls` keeps the filter methods called with their arguments.
struct Fixture {
    SessionHarness h;
    // Built on the same api that the dialog receives.
    FilterService service{h.api};
    FakeForm form;
    FakeLabel text;
    FakeCombo typ;
    FakeTextBox number;
    FakeTextBox description;
    FakeButton ok;
    FakeButton cancel;
    QStringList calls;
    std::optional<KorvexError> refusal; // the answer of the next write

    // The command line signs on as DEM with 1 first. Every recorded write starts with that 1.
    Fixture()
    {
        h.addUser(QStringLiteral("DEM"), QStringLiteral("demo"));
        h.commandLine = QStringLiteral("1 0 DEM demo");
        // Handles only class Filter.Auswahl. For any other class it returns nullopt.
        h.db.onCall = [this](const QString& className, const QString& method,
                             const QVariantList& args) -> std::optional<QVariant> {
            if (className != QStringLiteral("Filter.Auswahl"))
                return std::nullopt;
            // Proposals are answered without being recorded: 8 when the second argument is K,
            // otherwise 31. Loading or switching the type therefore adds nothing to calls.
            if (method == QStringLiteral("NaechsteNummer"))
                return QVariant(args.value(1).toString() == QStringLiteral("K") ? QStringLiteral("8")
                                                                                 : QStringLiteral("31"));
            // Every other method is recorded as name(args) before any refusal is thrown, so a
            // refused write still shows up in calls.
            calls.append(method + u'(' + FakeDbServer::joined(args) + u')');
            // A refusal is used only once. It is cleared before the throw, so the next write
            // succeeds, and the refusal test relies on this for its second click.
            if (refusal) {
                const KorvexError error = *refusal;
                refusal.reset();
                throw error;
            }
            return QVariant(Stand);
        };
    }

    // Signs on first and returns nullptr if that fails, so tests check the pointer before use. The
    // request always names article filter 12 "KASSE", which Rename and Copy use as their source.
    // Form_Load is called here, so every test starts from a loaded dialog.
    std::unique_ptr<FMFilter> open(FilterDialogMode mode)
    {
        if (!h.api.SignOn())
            return nullptr;
        auto dialog = std::make_unique<FMFilter>(
            h.api, service, FMFilterControls{form, text, typ, number, description, ok, cancel},
            FilterDialogRequest{mode, {QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("KASSE"), {}}});
        dialog->Form_Load();
        return dialog;
    }
};

} // namespace

class TestFMFilter : public QObject {
    Q_OBJECT

private slots:
    void load_preparesTheDialogForItsWork_data();
    void load_preparesTheDialogForItsWork();
    void newFilter_proposesTheNextNumberOfTheChosenType();
    void typedValues_areCheckedBeforeTheServerIsAsked_data();
    void typedValues_areCheckedBeforeTheServerIsAsked();
    void confirm_hasTheServerDoTheWorkAndCloses_data();
    void confirm_hasTheServerDoTheWorkAndCloses();
    void refusal_isSaidAndTheDialogStays_data();
    void refusal_isSaidAndTheDialogStays();
    void cancel_closesWithoutResult();
    void window_isUsableFromTheKeyboard();
};

void TestFMFilter::load_preparesTheDialogForItsWork_data()
{
    QTest::addColumn<FilterDialogMode>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("numberEnabled");
    // New takes the server's article proposal 31 with an empty description. Rename keeps 12 and
    // KASSE and locks the number. Copy proposes 31 and prefixes the source description with "Kopie
    // von ".
    QTest::newRow("new") << FilterDialogMode::New << "Neuer Filter" << "&Anlegen" << "31" << "" << true;
    QTest::newRow("rename") << FilterDialogMode::Rename << "Filter umbenennen" << "&Umbenennen" << "12" << "KASSE"
                            << false;
    QTest::newRow("copy") << FilterDialogMode::Copy << "Filter kopieren" << "&Kopieren" << "31"
                          << "Kopie von KASSE" << true;
}

void TestFMFilter::load_preparesTheDialogForItsWork()
{
    QFETCH(FilterDialogMode, mode);
    QFETCH(QString, caption);
    QFETCH(QString, button);
    QFETCH(QString, number);
    QFETCH(QString, description);
    QFETCH(bool, numberEnabled);
    Fixture f;
    const auto dialog = f.open(mode);
    QVERIFY(dialog);
    QCOMPARE(f.form.title, caption);
    QCOMPARE(f.ok.captionText, button);
    QCOMPARE(f.typ.entries, QStringList({"Artikelfilter", "Kundenfilter", "Lieferantenfilter"}));
    QCOMPARE(f.typ.text(), QStringLiteral("Artikelfilter"));
    QCOMPARE(f.number.text(), number);
    QCOMPARE(f.number.enabled, numberEnabled);
    QCOMPARE(f.description.text(), description);
    // The explanatory label only has to hold some text; its wording is not fixed here.
    QVERIFY(!f.text.text.isEmpty());
    // Loading asks only for the proposal, which is not recorded, so no write happened.
    QCOMPARE(f.calls, QStringList());
}

void TestFMFilter::newFilter_proposesTheNextNumberOfTheChosenType()
{
    Fixture f;
    const auto dialog = f.open(FilterDialogMode::New);
    f.typ.setText(QStringLiteral("Kundenfilter"));
    // After the type changes to Kundenfilter, FTYP_Click fetches a new proposal for type K: 8
    // instead of the 31 shown at load.
    dialog->FTYP_Click();
    QCOMPARE(f.number.text(), QStringLiteral("8"));
    f.description.setText(QStringLiteral("Gro\u00DFkunden"));
    dialog->BUOk_Click();
    // The write carries type K and number 8, and the ß of the typed description reaches the server
    // as '~'. The result reports type K.
    QCOMPARE(f.calls, QStringList{QStringLiteral("anlegen(1, 8, K, Gro~kunden)")});
    QCOMPARE(dialog->result()->typ, QStringLiteral("K"));
}

void TestFMFilter::typedValues_areCheckedBeforeTheServerIsAsked_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    const QString badNumber = QStringLiteral("Bitte als Nummer nur Ziffern eingeben (höchstens 18).");
    const QString badDescription = QStringLiteral("Bitte eine Bezeichnung eingeben (höchstens 100 Zeichen).");
    // Number rules: digits only, at most 18 of them. An empty number and "1a" fail.
    QTest::newRow("no number") << "" << "Liste" << badNumber;
    QTest::newRow("not digits") << "1a" << "Liste" << badNumber;
    // Nineteen digits, one more than the limit the message names.
    QTest::newRow("19 digits") << "1234567890123456789" << "Liste" << badNumber;
    // A blank description counts as missing, so spaces alone are rejected.
    QTest::newRow("no description") << "31" << "   " << badDescription;
    // 101 characters, one over the limit of 100.
    QTest::newRow("101 characters") << "31" << QString(101, u'x') << badDescription;
    // A tab makes the description invalid even though it is short and not blank.
    QTest::newRow("a tab") << "31" << "Liste\tB" << badDescription;
}

void TestFMFilter::typedValues_areCheckedBeforeTheServerIsAsked()
{
    QFETCH(QString, number);
    QFETCH(QString, description);
    QFETCH(QString, message);
    Fixture f;
    const auto dialog = f.open(FilterDialogMode::New);
    f.number.setText(number);
    f.description.setText(description);
    // A failed check shows only its message. There is no server call, the form stays loaded and
    // there is no result.
    dialog->BUOk_Click();
    QCOMPARE(f.h.messages.texts(), QStringList{message});
    QCOMPARE(f.calls, QStringList());
    QCOMPARE(f.form.unloadCount, 0);
    QVERIFY(!dialog->result());
}

void TestFMFilter::confirm_hasTheServerDoTheWorkAndCloses_data()
{
    QTest::addColumn<FilterDialogMode>("mode");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("number");
    // New sends the proposed 31. Rename sends the existing 12. Copy sends the source 12 followed
    // by the new 31. In all three, ü goes out as '}'.
    QTest::newRow("new") << FilterDialogMode::New << "anlegen(1, 31, A, Gr}ne Liste)" << "31";
    QTest::newRow("rename") << FilterDialogMode::Rename << "umbenennen(1, 12, A, Gr}ne Liste)" << "12";
    QTest::newRow("copy") << FilterDialogMode::Copy << "kopieren(1, 12, A, 31, Gr}ne Liste)" << "31";
}

void TestFMFilter::confirm_hasTheServerDoTheWorkAndCloses()
{
    QFETCH(FilterDialogMode, mode);
    QFETCH(QString, call);
    QFETCH(QString, number);
    Fixture f;
    const auto dialog = f.open(mode);
    // Leading and trailing spaces must be trimmed both in what is sent and in the result's
    // description.
    f.description.setText(QStringLiteral("  Grüne Liste "));
    dialog->BUOk_Click();
    QCOMPARE(f.calls, QStringList{call});
    // A successful write unloads the form exactly once and shows no message.
    QCOMPARE(f.form.unloadCount, 1);
    QVERIFY(dialog->result());
    QCOMPARE(dialog->result()->number, number);
    QCOMPARE(dialog->result()->description, QStringLiteral("Grüne Liste"));
    QCOMPARE(dialog->result()->stand.count, 5);
    QCOMPARE(f.h.messages.shown.size(), 0);
}

void TestFMFilter::refusal_isSaidAndTheDialogStays_data()
{
    QTest::addColumn<FilterDialogMode>("mode");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    // Codes 5020 and 5021 become the dialog's own wording with the number filled in. A code
    // without its own wording, here 5008, shows the error box with the server's text.
    QTest::newRow("number taken") << FilterDialogMode::New << 5020
                                  << "Die Nummer 31 ist schon vergeben. Bitte eine andere wählen.";
    QTest::newRow("copy onto a taken number")
        << FilterDialogMode::Copy << 5020 << "Die Nummer 31 ist schon vergeben. Bitte eine andere wählen.";
    QTest::newRow("filter gone") << FilterDialogMode::Rename << 5021 << "Den Filter 12 gibt es nicht mehr.";
    QTest::newRow("server failed") << FilterDialogMode::New << 5008 << "";
}

void TestFMFilter::refusal_isSaidAndTheDialogStays()
{
    QFETCH(FilterDialogMode, mode);
    QFETCH(int, error);
    QFETCH(QString, message);
    Fixture f;
    const auto dialog = f.open(mode);
    f.description.setText(QStringLiteral("Liste"));
    f.refusal = KorvexError(error, QStringLiteral("nein"));
    dialog->BUOk_Click();
    QCOMPARE(f.h.messages.shown.size(), 1);
    if (message.isEmpty()) // the error box, with the server's description
        QVERIFY2(f.h.messages.shown[0].text.contains(QStringLiteral("nein")), qPrintable(f.h.messages.shown[0].text));
    else
        QCOMPARE(f.h.messages.shown[0].text, message);
    // After a refusal the form stays open with no result, so the user can correct the input and
    // try again.
    QCOMPARE(f.form.unloadCount, 0);
    QVERIFY(!dialog->result());
    // Another try goes through.
    dialog->BUOk_Click();
    QCOMPARE(f.form.unloadCount, 1);
}

void TestFMFilter::cancel_closesWithoutResult()
{
    Fixture f;
    const auto dialog = f.open(FilterDialogMode::New);
    // Cancelling unloads once, leaves no result and sends nothing to the server.
    dialog->BUAbbruch_Click();
    QCOMPARE(f.form.unloadCount, 1);
    QVERIFY(!dialog->result());
    QCOMPARE(f.calls, QStringList());
}

void TestFMFilter::window_isUsableFromTheKeyboard()
{
    Fixture f;
    // The real window is not built by open(), so the test signs on itself.
    QVERIFY(f.h.api.SignOn());
    QString title;
    QString proposal;
    bool numberFirst = false;
    bool typeChoosable = false;
    // A zero timer runs this lambda inside the dialog's modal event loop, once run() has shown the
    // window. If no FMFilterWindow is active, the lambda returns and the checks after run() fail.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<FMFilterWindow*>(QApplication::activeModalWidget());
        if (!window)
            return;
        (void)QTest::qWaitForWindowActive(window);
        title = window->windowTitle();
        auto* number = window->findChild<QLineEdit*>(QStringLiteral("FNR"));
        proposal = number->text();
        // In New mode the number field FNR takes the first focus, and the type combo FTYP stays
        // enabled.
        numberFirst = number->hasFocus();
        typeChoosable = window->findChild<QComboBox*>(QStringLiteral("FTYP"))->isEnabled();
        // Tab to the description, type it, Enter confirms.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Neue Liste"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // run() returns the created FilterData, or nothing when the dialog is cancelled.
    const std::optional<FilterData> made =
        FMFilterWindow::run(f.h.api, {FilterDialogMode::New, {QStringLiteral("A"), {}, {}, {}}}, nullptr);
    QCOMPARE(title, QStringLiteral("Neuer Filter"));
    QCOMPARE(proposal, QStringLiteral("31"));
    QVERIFY(numberFirst);
    QVERIFY(typeChoosable);
    QVERIFY(made);
    QCOMPARE(made->description, QStringLiteral("Neue Liste"));
    // The window writes through the fixture's api, so onCall records the create exactly as with
    // the fakes.
    QCOMPARE(f.calls, QStringList{QStringLiteral("anlegen(1, 31, A, Neue Liste)")});

    // A rename starts in the description, and Escape cancels.
    bool descriptionFirst = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return;
        (void)QTest::qWaitForWindowActive(window);
        // In Rename mode the first focus goes to the description field FBEZ.
        descriptionFirst = window->findChild<QLineEdit*>(QStringLiteral("FBEZ"))->hasFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    // Escape closes the dialog without a result.
    QVERIFY(!FMFilterWindow::run(f.h.api, {FilterDialogMode::Rename, {QStringLiteral("A"), QStringLiteral("12"),
                                                                         QStringLiteral("KASSE"), {}}},
                                 nullptr));
    QVERIFY(descriptionFirst);
    // Still one recorded call: the cancelled rename sent nothing to the server.
    QCOMPARE(f.calls.size(), 1);
}

QTEST_MAIN(TestFMFilter)
#include "tst_fmfilter.moc"
