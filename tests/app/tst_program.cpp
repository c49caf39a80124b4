/*
 * Runs the whole program against one server process started in initTestCase and shared by both
 * sign-on tests. One test drives the sign-in dialog in-process; the other starts the built binary
 * with the sign-on data as arguments and watches its trace log. A User object polls the active
 * modal widget on a timer, so the modal dialog and any message boxes that block program.start()
 * are answered from inside their own event loops. Each test points settings and trace output at
 * its own QTemporaryDir and reads stored values back from there. Two further tests check that help
 * and version need no display, and that Qt's standard button texts are German once the program
 * object exists.
 */
#include "KorvexdProcess.h"
#include "NoProgramEnd.h"
#include "app/qt/FMStartWindow.h"
#include "app/qt/ListoraProgram.h"
#include "db/core/QtSettingsStore.h"
#include "db/core/TextUtil.h"
#include "ui/ProgramControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

using namespace korvex;
using namespace korvex::test;

namespace {

// Stored settings are keyed by this application name and section; the profile is written under
// them and the stored password is read back the same way.
const QString Application = QStringLiteral("Cache Login");
const QString Section = QStringLiteral("Login");

// Plays the user while the program waits in a modal window: types the password into the
// sign-in dialog once, and closes any message box, keeping its text.
class User final : public QObject {
public:
    // Polling starts at once, every 50 ms. Timer ticks are only delivered while an event loop
    // runs, such as the one a modal dialog runs, so the object must exist before the program opens
    // its dialog.
    explicit User(QString password)
        : m_password(std::move(password))
    {
        connect(&m_timer, &QTimer::timeout, this, &User::look);
        m_timer.start(50);
    }

    // Counts the answered sign-in dialogs; the tests expect exactly 1, and a second one ends the
    // process.
    int signIns = 0;
    // Text of each closed message box, in order; empty means the program reported nothing.
    QStringList boxes;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.append(box->text());
            // Presses OK if the box offers it, otherwise No, so a yes/no question is declined
            // rather than accepted.
            box->button(box->standardButtons().testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No)->click();
            return;
        }
        // Only the visible dialog named FMPass is filled in; other modal windows are left alone.
        if (modal->objectName() != QStringLiteral("FMPass") || !modal->isVisible())
            return;
        // Counted before filling in, so a second appearance stops here instead of typing the
        // password again.
        if (++signIns > 1) {
            // A refused sign-on shows the dialog again, without end.
            qCritical("The sign-in dialog came back after signing in; boxes: %s", qPrintable(boxes.join(u'|')));
            // program.start() would never return while the dialog keeps coming back, so the run
            // ends here with the collected box texts in the log.
            std::abort();
        }
        auto* password = modal->findChild<QLineEdit*>(QStringLiteral("BPASSWORT"));
        // Gives the field focus so the typed keys are handled as the user's input.
        password->setFocus();
        QTest::keyClicks(password, m_password);
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("BUSpeich")), Qt::LeftButton);
    }

    QString m_password;
    QTimer m_timer;
};

// The program with its settings and trace log in `dir`.
ListoraOptions optionsIn(const QTemporaryDir& dir, ProgramControl& program)
{
    // The ProgramControl pointer is only stored, so `program` must outlive the program built from
    // these options.
    ListoraOptions options;
    options.settingsFolder = dir.path();
    options.tracePath = dir.filePath(QStringLiteral("trace.nlt"));
    options.programControl = &program;
    return options;
}

QString programBinary()
{
    // The path of the binary under test comes from a compile-time string macro.
    return QStringLiteral(KORVEX_LISTORA);
}

QString readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, for example a trace not yet written, reads as empty, so checks
    // on it simply fail.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signsOnThroughTheDialogAndListsTheArticleFilters();
    void qtTextsAreGerman();
    void helpAndVersion_needNoDisplay_data();
    void helpAndVersion_needNoDisplay();
    void binary_signsOnFromTheCommandLine();

private:
    // One korvexd with the demo data for the tests that sign on.
    std::unique_ptr<KorvexdProcess> m_server;
};

void TestProgram::initTestCase()
{
    // If the server does not start, initTestCase fails, and QtTest then skips every test function,
    // with the server's error text as message.
    m_server = std::make_unique<KorvexdProcess>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
}

void TestProgram::signsOnThroughTheDialogAndListsTheArticleFilters()
{
    QVERIFY(m_server);
    const KorvexdProcess& server = *m_server;

    // A returning user on this machine: connection data and name stored, no password.
    QTemporaryDir dir;
    // Writes into the same folder the program gets as settingsFolder, so the program finds this
    // profile already stored.
    QtSettingsStore stored(dir.path());
    // No password is stored, so the program must ask for it through the sign-in dialog.
    const QList<std::pair<QString, QString>> settings{
        {"ServerObjekt", "1"}, {"Server", server.host()}, {"Port", QString::number(server.port())},
        {"Namespace", "KORVEX"}, {"Firma", "1"}, {"Filiale", "0"}, {"Name", "DEM"}};
    for (const auto& [key, value] : settings)
        stored.setValue(Application, Section, key, value);
    // Over TLS (KORVEX_TEST_TLS): the profile pins the server's certificate.
    if (!server.certificatePath().isEmpty())
        stored.setValue(Application, Section, QStringLiteral("TLSZertifikat"), server.certificatePath());

    NoProgramEnd noEnd;
    ListoraProgram program(optionsIn(dir, noEnd));

    // Created before start() so its timer is already running when the modal sign-in dialog blocks.
    User user(QStringLiteral("demo"));
    // Returns only after `user` has answered the sign-in dialog.
    program.start();

    QCOMPARE(user.signIns, 1);
    QVERIFY2(user.boxes.isEmpty(), qPrintable(user.boxes.join(u'\n')));
    FMStartWindow& window = program.mainWindow();
    // Company 1 and branch 0 come from the stored profile; the user's full name is not stored, so
    // it comes from the server after sign-on.
    QCOMPARE(window.windowTitle(),
             QStringLiteral("KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: Jürgen Weiß"));
    // The dialog remembered the user and the scrambled password, in the given folder.
    QCOMPARE(stored.value(Application, Section, QStringLiteral("Passwort")), ScrambleText(QStringLiteral("demo")));
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* combo = window.findChild<QComboBox*>(QStringLiteral("lifilter"));
    // QTRY_ because the filter list is loaded after start-up; the demo data holds five filters.
    QTRY_COMPARE(combo->count(), 5);
    QStringList numbers;
    for (int row = 0; row < combo->count(); ++row)
        numbers.append(combo->model()->index(row, 0).data().toString());
    // Column 0 of the combo's model holds the filter numbers, column 1 their names.
    QCOMPARE(numbers, QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(combo->model()->index(0, 1).data().toString(), QStringLiteral("KASSENSORTIMENT HAUPTFILIALE"));
    QCOMPARE(combo->model()->index(1, 1).data().toString(), QStringLiteral("GARTENSAISON FRÜHJAHR"));
    // No filter is preselected after start-up.
    QVERIFY(combo->currentText().isEmpty());
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("filttyp"))->text(), QStringLiteral("Artikelfilter"));
    // The trace file in the temporary folder shows that the sign-on went through cacheapi.
    QVERIFY(readAll(dir.filePath(QStringLiteral("trace.nlt"))).contains(QStringLiteral("cacheapi.SignOn")));

    // The about box is made and loaded when it is first asked for, not at start-up.
    QVERIFY(!readAll(dir.filePath(QStringLiteral("trace.nlt"))).contains(QStringLiteral("frmAbout.Form_Load")));
    QVERIFY(!window.findChild<QDialog*>(QStringLiteral("frmAbout")));
    // Triggering the menu action is what first creates the about dialog as a child of the window.
    window.findChild<QAction*>(QStringLiteral("HilfeUeber"))->trigger();
    auto* about = window.findChild<QDialog*>(QStringLiteral("frmAbout"));
    QVERIFY(about);
    QTRY_VERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("Info zu KORVEX Listora"));
    // Form_Load is traced only now, after the first request.
    QVERIFY(readAll(dir.filePath(QStringLiteral("trace.nlt"))).contains(QStringLiteral("frmAbout.Form_Load")));
    about->close();

    // Signing in again from the menu: the dialog comes without modality and rewrites the
    // caption with the whole display text.
    window.findChild<QAction*>(QStringLiteral("mLogin"))->trigger();
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("FMPass"));
    QTRY_VERIFY(dialog->isVisible());
    // Not modal, so User's poll, which only looks at the active modal widget, leaves it alone and
    // the test types the password itself.
    QVERIFY(!dialog->isModal());
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("BPASSWORT"));
    // Clears whatever the field holds so the typed password is not appended to it.
    password->clear();
    QTest::keyClicks(password, QStringLiteral("demo"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BUSpeich")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());
    // After this sign-in the caption shows the login name and the full name joined by '|'.
    QCOMPARE(window.windowTitle(),
             QStringLiteral("KORVEX Listora              Firma: 1     Filiale: 0     Benutzer: DEM|Jürgen Weiß"));
    // Still 1: the menu dialog was never answered by `user`.
    QCOMPARE(user.signIns, 1);
    QVERIFY2(user.boxes.isEmpty(), qPrintable(user.boxes.join(u'\n')));
}

void TestProgram::qtTextsAreGerman()
{
    QTemporaryDir dir;
    NoProgramEnd noEnd;
    ListoraProgram program(optionsIn(dir, noEnd));

    QMessageBox box(QMessageBox::Question, QStringLiteral("KORVEX Listora"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    // remove('&') drops the mnemonic markers Qt may put into button texts.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Nein"));
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("OK"));
}

void TestProgram::helpAndVersion_needNoDisplay_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("output");
    QTest::newRow("help") << "--help" << "Usage: korvex-listora [login=<Section>";
    // The version macro is joined to the program name by string-literal concatenation.
    QTest::newRow("version") << "--version" << "korvex-listora " KORVEX_VERSION "\n";
}

void TestProgram::helpAndVersion_needNoDisplay()
{
    QFETCH(QString, argument);
    QFETCH(QString, output);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without display variables and with xcb forced, a Qt GUI application could not start; exit
    // code 0 with the expected output shows help and version are handled before any window system
    // is needed.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(programBinary(), {argument});
    // Waits up to 30 s; a hang on a missing display fails here.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Standard error becomes the failure message when the output does not match.
    QVERIFY2(QString::fromUtf8(process.readAllStandardOutput()).startsWith(output),
             qPrintable(QString::fromUtf8(process.readAllStandardError())));
}

void TestProgram::binary_signsOnFromTheCommandLine()
{
    QVERIFY(m_server);
    const KorvexdProcess& server = *m_server;

    // Settings and the trace log go to a temporary folder, not the user's.
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the binary run with its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // XDG_CONFIG_HOME and Temp point the binary's settings and trace log into the temporary
    // folder, where the test reads the trace back.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("Temp"), dir.path());
    if (!server.certificatePath().isEmpty()) {
        // The binary reads the pinned certificate from its own settings file.
        QtSettingsStore stored(dir.path());
        // Written into the same folder the binary will use as its config home.
        stored.setValue(Application, Section, QStringLiteral("TLSZertifikat"), server.certificatePath());
    }
    QProcess process;
    process.setProcessEnvironment(env);
    // The binary's error output goes straight to the test's stderr for diagnosis.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The positional arguments carry the same sign-on data as the stored profile in the dialog
    // test: company, branch, login name, password, host, port and namespace.
    process.start(programBinary(), {"1", "0", "DEM", "demo", server.host(), QString::number(server.port()), "KORVEX"});
    QVERIFY(process.waitForStarted());

    const QString trace = dir.filePath(QStringLiteral("KORVEX Listora.nlt"));
    // The first tick after the sign-on connects for the filter list (the window's own
    // procedures write no trace); any failure of that load goes to the error box, which
    // writes its entry before it waits for the user.
    const auto afterSignOn = [&] {
        const QString text = readAll(trace);
        const qsizetype signedOn = text.indexOf(QStringLiteral("cacheapi.SignOn;Ende"));
        // Only the trace after the end of the sign-on counts, so a Connect before it cannot
        // satisfy the check.
        return signedOn < 0 ? QString() : text.mid(signedOn);
    };
    // Up to 30 s for the sign-on and the first connect after it.
    QTRY_VERIFY_WITH_TIMEOUT(afterSignOn().contains(QStringLiteral("cacheapi.Connect;Ende")), 30000);
    // The extra second lets a failed load write its error-box entry before the trace is checked.
    QTest::qWait(1000);
    QCOMPARE(process.state(), QProcess::Running);
    QVERIFY2(!readAll(trace).contains(QStringLiteral("cacheapi.CacheFehlermeldung")), qPrintable(readAll(trace)));

    // The binary is expected to be still running, so the test ends it and waits up to 10 s.
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
