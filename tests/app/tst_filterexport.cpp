/*
 * Checks the export button's handler end to end against fakes: a fake file dialog supplies the
 * target, a fake progress window can cancel at a chosen step, a fake row source holds rows already
 * read and rows still on the server, and the session harness records message boxes, pointer
 * changes and event passes. Each test clicks one or more times, then checks the file's bytes in a
 * temporary folder, the messages shown, and through notRestored() that button, pointer and
 * progress window are back. Together they require that a cancelled or failed export leaves no file
 * behind and an existing file untouched.
 */
#include "OutputFixture.h"
#include "app/FilterExport.h"
#include "fakes/FakeFileDialog.h"
#include "ui/FileDialog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korvex;
using namespace korvex::test;

namespace {

// Members are built in declaration order: the base's progress and button, then dialog, exist
// before exporter takes them, so dialog must stay declared above exporter.
struct Fixture : OutputFixture {
    Fixture()
        : OutputFixture(QStringLiteral("Export"))
    {
    }
    FakeFileDialog dialog;
    FilterExport exporter{h.api, {dialog, progress, button}};
    // The temporary folder is removed with the fixture, so each test starts from an empty folder.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    void run() { exporter.BUExport_Click(rows); }
};

// A missing file reads as "<missing>", so a failed comparison shows that no file was written
// rather than an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray expected(const Rows& rows)
{
    // Expected file: the UTF-8 byte order mark, then one "code;description" line per row ending in
    // CR LF, with no quoting: {"12", "Schraube \"M6\"; verzinkt"} becomes 12;Schraube "M6";
    // verzinkt followed by CR LF.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const auto& [code, description] : rows)
        bytes += (code + QLatin1Char(';') + description + QStringLiteral("\r\n")).toUtf8();
    return bytes;
}

Rows numbered(int first, int count)
{
    // Umlauts and ß in the description make the comparison cover the UTF-8 encoding.
    return FakeRowSource::numbered(first, count, QStringLiteral("Gießkanne grün %1 l"));
}

} // namespace

class TestFilterExport : public QObject {
    Q_OBJECT

private slots:
    void dialog_showsTheExportSettingsInTheHomeFolder();
    void dialog_startsInTheLastFolderUsed();
    void cancelledDialog_leavesNoFileAndReenablesExport();
    void export_writesEveryRowInGridOrder_data();
    void export_writesEveryRowInGridOrder();
    void export_neutralisesCellsASpreadsheetWouldRun_data();
    void export_neutralisesCellsASpreadsheetWouldRun();
    void export_disablesTheButtonAndShowsTheHourglassWhileItRuns();
    void cancelledProgress_leavesNoFileAndKeepsTheOldOne_data();
    void cancelledProgress_leavesNoFileAndKeepsTheOldOne();
    void lostConnection_showsTheErrorBoxAndLeavesNoFile();
    void failedWrite_isReportedWithTheFileAndTheReason_data();
    void failedWrite_isReportedWithTheFileAndTheReason();
    void fullFileSystem_keepsTheOldFileUntouched();
    void targetThatIsNoPlainFile_isRefusedAndLeftAsItIs_data();
    void targetThatIsNoPlainFile_isRefusedAndLeftAsItIs();
};

// With no answer set the dialog counts as cancelled, so only the one request is checked: a csv
// file, opening in the home folder.
void TestFilterExport::dialog_showsTheExportSettingsInTheHomeFolder()
{
    Fixture f;
    f.run();
    QCOMPARE(f.dialog.requests.size(), 1);
    const SaveFileRequest& request = f.dialog.requests.constFirst();
    QCOMPARE(request.title, QStringLiteral("Export - File"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("csv"));
    QCOMPARE(request.fileName, QStringLiteral("*.csv"));
    QCOMPARE(request.filter, QStringLiteral("CSV-Datei (*.csv)"));
    QCOMPARE(request.directory, QDir::homePath());
}

void TestFilterExport::dialog_startsInTheLastFolderUsed()
{
    Fixture f;
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("Listen")));
    f.dialog.answer = f.path(QStringLiteral("Listen/a.csv"));
    f.run();
    // Clearing the answer makes the second run a cancelled dialog, which still records its
    // request.
    f.dialog.answer.clear();
    f.run();
    // value() returns a default request when fewer were made, so a missing request fails the
    // comparison instead of crashing.
    QCOMPARE(f.dialog.requests.value(1).directory, f.path(QStringLiteral("Listen")));

    // A remembered folder that is gone no longer counts.
    QVERIFY(QDir(f.path(QStringLiteral("Listen"))).removeRecursively());
    f.run();
    QCOMPARE(f.dialog.requests.value(2).directory, QDir::homePath());
}

// A cancelled dialog must end the click before anything else happens: no server read, no message,
// and the pointer never changed at all.
void TestFilterExport::cancelledDialog_leavesNoFileAndReenablesExport()
{
    Fixture f;
    f.rows.known = numbered(100001, 3);
    f.run();
    QVERIFY(QDir(f.dir.path()).isEmpty());
    QCOMPARE(f.notRestored(), QStringList());
    QCOMPARE(f.rows.readAllCalls, 0);
    QVERIFY(f.h.messages.shown.isEmpty());
    QVERIFY(f.h.pointer.history.isEmpty());
}

void TestFilterExport::export_writesEveryRowInGridOrder_data()
{
    QTest::addColumn<Rows>("known");
    QTest::addColumn<Rows>("onServer");

    // "known" are rows the grid has already read, "onServer" those still to fetch; the file must
    // hold them in that order.
    QTest::newRow("empty filter: no entry lines") << Rows{} << Rows{};
    QTest::newRow("all rows read") << numbered(100001, 3) << Rows{};
    // The fetched rows follow the known ones although their codes 7 and 3 are smaller, so the file
    // keeps the grid's order and is not sorted.
    QTest::newRow("partly read: the rest is fetched")
        << numbered(100001, 2)
        << Rows{{QStringLiteral("7"), QStringLiteral("Müller, Jürgen")},
                {QStringLiteral("3"), QStringLiteral("Weiß & Söhne GmbH")}};
    QTest::newRow("nothing read yet, many rows") << Rows{} << numbered(100001, 1234);
    // 400 known and 600 fetched make 1000 rows, two whole blocks of the 500 rows per writing step.
    QTest::newRow("whole write blocks") << numbered(100001, 400) << numbered(100401, 600);
    // A quote and a semicolon inside a description are written as they are.
    QTest::newRow("no quoting") << Rows{{QStringLiteral("12"), QStringLiteral("Schraube \"M6\"; verzinkt")}} << Rows{};
}

void TestFilterExport::export_writesEveryRowInGridOrder()
{
    QFETCH(Rows, known);
    QFETCH(Rows, onServer);
    Fixture f;
    f.rows.known = known;
    f.rows.onServer = onServer;
    f.dialog.answer = f.path(QStringLiteral("filter.csv"));

    f.run();

    QCOMPARE(fileBytes(f.dialog.answer), expected(known + onServer));
    QVERIFY(f.h.messages.shown.isEmpty());
    QCOMPARE(f.notRestored(), QStringList());
    // Only the target is in the folder: no temporary or backup file remains.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("filter.csv")});
}

void TestFilterExport::export_neutralisesCellsASpreadsheetWouldRun_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("written");
    // "written" is the description with an apostrophe put before a leading =, +, -, @ or tab.
    QTest::newRow("=") << QStringLiteral("=HYPERLINK(\"http://x.example\")") << QStringLiteral("'=HYPERLINK(\"http://x.example\")");
    QTest::newRow("+") << QStringLiteral("+1+2") << QStringLiteral("'+1+2");
    QTest::newRow("-") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
    QTest::newRow("@") << QStringLiteral("@SUM(1)") << QStringLiteral("'@SUM(1)");
    QTest::newRow("tab") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
    // Only the first character decides; an = further in is left alone.
    QTest::newRow("inside: left alone") << QStringLiteral("Erde = gut") << QStringLiteral("Erde = gut");
}

// A description planted by a user (through "anlegen" or an import) reaches a colleague's
// spreadsheet as text, never as a live formula.
void TestFilterExport::export_neutralisesCellsASpreadsheetWouldRun()
{
    QFETCH(QString, description);
    QFETCH(QString, written);
    Fixture f;
    f.rows.known = Rows{{QStringLiteral("100001"), description}};
    f.dialog.answer = f.path(QStringLiteral("filter.csv"));

    f.run();

    QCOMPARE(fileBytes(f.dialog.answer), expected(Rows{{QStringLiteral("100001"), written}}));
}

void TestFilterExport::export_disablesTheButtonAndShowsTheHourglassWhileItRuns()
{
    Fixture f;
    f.rows.onServer = numbered(1, 3);
    f.dialog.answer = f.path(QStringLiteral("filter.csv"));
    int eventPassesBeforeReading = -1;
    bool disabledWhileReading = false;
    Pointer pointerWhileReading = Pointer::Default;
    // Each row read from the server is reported as a progress step: look from there.
    f.progress.onStep = [&] {
        if (eventPassesBeforeReading >= 0)
            return;
        eventPassesBeforeReading = f.h.events.count;
        disabledWhileReading = !f.button.enabled;
        pointerWhileReading = f.h.pointer.current;
    };

    f.run();

    // One event pass is processed before reading starts, and by then the button is already
    // disabled and the pointer is the hourglass.
    QCOMPARE(eventPassesBeforeReading, 1);
    QVERIFY(disabledWhileReading);
    QCOMPARE(pointerWhileReading, Pointer::Hourglass);
    QCOMPARE(f.notRestored(), QStringList());
}

void TestFilterExport::cancelledProgress_leavesNoFileAndKeepsTheOldOne_data()
{
    QTest::addColumn<int>("cancelAtStep");
    // Step 5 falls among the 10 rows read from the server, before anything is written.
    QTest::newRow("while reading from the server") << 5;
    // 10 rows read, then writing steps every 500 rows: the third step is in the writing.
    QTest::newRow("while writing the file") << 13;
}

void TestFilterExport::cancelledProgress_leavesNoFileAndKeepsTheOldOne()
{
    QFETCH(int, cancelAtStep);
    Fixture f;
    // 1500 known rows give several writing steps of 500 after the 10 reads.
    f.rows.known = numbered(1, 1500);
    f.rows.onServer = numbered(5000, 10);
    f.dialog.answer = f.path(QStringLiteral("filter.csv"));
    f.progress.cancelAtStep = cancelAtStep;

    f.run();
    QVERIFY(f.progress.cancelled);
    // A cancel must leave the folder empty, not a partial file.
    QVERIFY(QDir(f.dir.path()).isEmpty());

    // The same over an existing file: it stays as it was.
    {
        QFile old(f.dialog.answer);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ALT\r\n");
    }
    // The fake's step count and cancel flag are reset so the second run cancels at the same step;
    // the row source is filled anew as well.
    f.progress.steps = 0;
    f.progress.cancelled = false;
    f.rows.known = numbered(1, 1500);
    f.rows.onServer = numbered(5000, 10);
    f.run();
    // The file written by the test keeps its bytes, and nothing sits beside it.
    QCOMPARE(fileBytes(f.dialog.answer), QByteArray("ALT\r\n"));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("filter.csv")});
    QVERIFY(f.h.messages.shown.isEmpty());
    QCOMPARE(f.notRestored(), QStringList());
}

void TestFilterExport::lostConnection_showsTheErrorBoxAndLeavesNoFile()
{
    Fixture f;
    f.rows.known = numbered(1, 2);
    f.rows.onServer = numbered(10, 5);
    // The row source is set to fail while rows are fetched from the server, which must end in a
    // single access error box naming the lost connection.
    f.rows.failAfter = 2;
    f.dialog.answer = f.path(QStringLiteral("filter.csv"));

    f.run();

    QCOMPARE(f.h.messages.shown.size(), 1);
    QCOMPARE(f.h.messages.shown.constFirst().title, QStringLiteral("Caché Zugriffsfehler"));
    QVERIFY2(f.h.messages.shown.constFirst().text.contains(QStringLiteral("Verbindung zum Server verloren")),
             qPrintable(f.h.messages.shown.constFirst().text));
    // The interrupted export leaves no file.
    QVERIFY(QDir(f.dir.path()).isEmpty());
    QCOMPARE(f.notRestored(), QStringList());
}

void TestFilterExport::failedWrite_isReportedWithTheFileAndTheReason_data()
{
    QTest::addColumn<QString>("target"); // "<dir>" stands for the test's folder
    QTest::addColumn<QString>("reason");
    // "datei" is created as a plain file below, so a path under it cannot be opened; "weg" never
    // exists.
    QTest::newRow("path under a regular file") << "<dir>/datei/filter.csv"
                                               << "Not a directory";
    QTest::newRow("folder that vanished") << "<dir>/weg/filter.csv"
                                          << "No such file or directory";
}

void TestFilterExport::failedWrite_isReportedWithTheFileAndTheReason()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Fixture f;
    {
        // This plain file is the parent of the first target and must be the folder's only entry
        // afterwards.
        QFile plain(f.path(QStringLiteral("datei")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    f.rows.known = numbered(1, 3);
    f.dialog.answer = QString(target).replace(QStringLiteral("<dir>"), f.dir.path());

    f.run();

    QCOMPARE(f.h.messages.shown.size(), 1);
    const FakeMessageBox::Shown& box = f.h.messages.shown.constFirst();
    QCOMPARE(box.title, QStringLiteral("KORVEX Listora"));
    QCOMPARE(box.icon, MsgIcon::Critical);
    // The box names the chosen file and, after a line break, the reason; the reason is matched
    // without regard to case, as its wording comes from the system.
    QVERIFY2(
        box.text.startsWith(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden:\n").arg(f.dialog.answer)),
        qPrintable(box.text));
    QVERIFY2(box.text.contains(reason, Qt::CaseInsensitive), qPrintable(box.text));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("datei")});
    QCOMPARE(f.notRestored(), QStringList());
}

void TestFilterExport::fullFileSystem_keepsTheOldFileUntouched()
{
    // A 64 KiB tmpfs holds the old file; the new one (about 150 KB) does not fit.
    Fixture f;
    const QString mountPoint = f.path(QStringLiteral("klein"));
    QVERIFY(QDir().mkpath(mountPoint));
    // Mounting needs root; without it the test is skipped.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint}) !=
        0)
        QSKIP("Mounting a small tmpfs needs root; the other write failures are tested above.");
    // The scope guard unmounts even when a failing check returns early.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });
    const QString target = mountPoint + QStringLiteral("/filter.csv");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ALT\r\n");
    }
    // 5000 rows, about 150 KB, overflow the 64 KiB file system, while the five-byte old file fits.
    f.rows.known = numbered(100001, 5000);
    f.dialog.answer = target;

    f.run();

    QCOMPARE(f.h.messages.shown.size(), 1);
    QVERIFY2(
        f.h.messages.shown.constFirst().text.contains(QStringLiteral("No space left on device"), Qt::CaseInsensitive),
        qPrintable(f.h.messages.shown.constFirst().text));
    // The old bytes survive and there is still only one file, so a failed export must not replace
    // or truncate the target.
    QCOMPARE(fileBytes(target), QByteArray("ALT\r\n"));
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList{QStringLiteral("filter.csv")});
    QCOMPARE(f.notRestored(), QStringList());
}

void TestFilterExport::targetThatIsNoPlainFile_isRefusedAndLeftAsItIs_data()
{
    // Once the fifo itself is chosen, once a symbolic link to it.
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("fifo") << false;
    QTest::newRow("link to a fifo") << true;
}

void TestFilterExport::targetThatIsNoPlainFile_isRefusedAndLeftAsItIs()
{
    QFETCH(bool, throughLink);
    Fixture f;
    const QString fifo = f.path(QStringLiteral("fifo.csv"));
    // Creates a named pipe that only the owner may read and write.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    f.dialog.answer = fifo;
    if (throughLink) {
        f.dialog.answer = f.path(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(fifo, f.dialog.answer));
    }
    f.rows.known = numbered(1, 3);
    f.rows.onServer = numbered(4, 3);

    f.run();

    QCOMPARE(f.h.messages.shown.size(), 1);
    const FakeMessageBox::Shown& box = f.h.messages.shown.constFirst();
    QCOMPARE(box.icon, MsgIcon::Critical);
    QVERIFY2(
        box.text.startsWith(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden:\n").arg(f.dialog.answer)),
        qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(box.text));
    QCOMPARE(f.rows.readAllCalls, 0); // refused before the server is asked
    struct stat status {};
    // lstat does not follow links, so this checks that the fifo itself is still a fifo and was not
    // replaced.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
             throughLink ? 2 : 1); // no temporary file left behind
    QCOMPARE(f.notRestored(), QStringList());
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestFilterExport)
#include "tst_filterexport.moc"
