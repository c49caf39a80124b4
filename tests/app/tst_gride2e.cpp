#include "KorvexdProcess.h"
#include "NoProgramEnd.h"
#include "app/FilterEntryReader.h"
#include "app/qt/FMStartWindow.h"
#include "app/qt/ListoraProgram.h"
#include "db/core/KorvexError.h"
#include "db/net/TcpDbFactory.h"
#include "db/session/cacheapi.h"
#include "fakes/FakeSearchLaunchers.h"
#include "ui/ProgramControl.h"
#include "ui/qt/PrintPreviewDialog.h"
#include "ui/qt/QtGridModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdlib>

using namespace korvex;
using namespace korvex::test;

namespace {

// Closes every message box the program shows, keeping its text.
class BoxCloser final : public QObject {
public:
    BoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->button(box->standardButtons().testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No)
                    ->click();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Runs `answer` on each modal dialog of type Dialog once it shows, keeping its title.
// An answer that lets events run (printing does) is not started again meanwhile.
template <typename Dialog>
class DialogAnswer final : public QObject {
public:
    explicit DialogAnswer(std::function<void(Dialog&)> answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || m_answering)
                return;
            m_answering = true;
            titles.append(dialog->windowTitle());
            m_answer(*dialog);
            m_answering = false;
        });
        m_timer.start(20);
    }
    QStringList titles;

private:
    std::function<void(Dialog&)> m_answer;
    bool m_answering = false;
    QTimer m_timer;
};

// Answers the export's save dialog with `path`.
std::function<void(QFileDialog&)> saveAs(const QString& path)
{
    return [path](QFileDialog& dialog) {
        // Typed into the file name box, as a user does: selectFile() leaves the box alone
        // once it has the focus, which it gets when the dialog is activated first.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept(); // public as a QDialog's
    };
}

// Saves the print preview's pages as the PDF file `path` through its "Als PDF speichern
// ..." and its save dialog, and closes the preview.
std::function<void(PrintPreviewDialog&)> printToPdf(const QString& path)
{
    return [path](PrintPreviewDialog& preview) {
        DialogAnswer<QFileDialog> save(saveAs(path));
        preview.findChild<QPushButton*>(QStringLiteral("AlsPdfSpeichern"))->click();
        preview.reject();
    };
}

// Whether the program shows the hourglass. (An arrow set by an earlier program of the
// test may stay on Qt's cursor stack.)
bool hourglass()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// The text of the PDF's first page as pdftotext reads it.
QString firstPageText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext missing: install poppler-utils>");
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                         QStringLiteral("1"), pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The entries of an article filter as korvexd holds them, read over a connection of its
// own: "<number>" each, or with descriptions "<number>;<description>".
QStringList serverEntries(const KorvexdProcess& server, const QString& filter, bool withDescriptions = false)
{
    TcpDbFactory factory;
    if (!factory.connect(server.connectionString()))
        return {QStringLiteral("no connection")};
    factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
    auto object = factory.newObject(QStringLiteral("Filter.Auswahl"));
    QStringList numbers;
    QString cursor;
    for (;;) {
        const QString answer =
            object->call(QStringLiteral("ArtPosLesen"), {QStringLiteral("1"), filter, cursor}).toString();
        cursor = answer.section(u'|', 0, 0);
        if (cursor.isEmpty())
            break;
        const QString entry = answer.section(u'|', 1);
        numbers.append(withDescriptions ? entry.section(u'\n', 0, 0) + u';' + entry.section(u'\n', 1, 1)
                                        : entry.section(u'\n', 0, 0));
    }
    object->close();
    factory.disconnect();
    return numbers;
}

// Articles of the demo company that the numbers do not hold, from the first on.
QStringList articlesNotIn(const QStringList& numbers, int count)
{
    QStringList result;
    for (int number = 100001; result.size() < count; ++number) {
        if (!numbers.contains(QString::number(number)))
            result.append(QString::number(number));
    }
    return result;
}

// With KORVEX_SCREENSHOTS naming a folder, the screen around `widget` (and `over`, a menu
// open on it) is saved there as `<name>.png` for a look by hand; run under a display for it
// (xvfb-run with QT_QPA_PLATFORM=xcb: the offscreen platform has no screen to grab).
// Without the variable nothing happens.
void screenshot(const QWidget* widget, const QString& name, const QWidget* over = nullptr)
{
    const QString folder = qEnvironmentVariable("KORVEX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300); // shown and painted
    QRect area = widget->window()->frameGeometry();
    if (over)
        area = area.united(over->frameGeometry());
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(folder + u'/' + name + QStringLiteral(".png"));
}

// The menu of the main window's menu bar with that object name, opened for a screenshot.
void screenshotOfMenu(QWidget& window, const char* menuName, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("KORVEX_SCREENSHOTS"))
        return;
    auto* menu = window.findChild<QMenu*>(QString::fromLatin1(menuName));
    auto* bar = window.findChild<QMenuBar*>();
    menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
    screenshot(&window, name, menu);
    menu->hide();
}

// A colleague's save of an article filter from a korvexd session of their own: MÜL (its
// code in the 7-bit form on the wire) adds the number to the filter.
QString colleagueAdds(const KorvexdProcess& server, const QString& filter, const QString& number)
{
    TcpDbFactory factory;
    if (!factory.connect(server.connectionString()))
        return QStringLiteral("no connection");
    try {
        factory.signOn(QStringLiteral("1"), QStringLiteral("M]L"), QStringLiteral("kasse"));
        auto object = factory.newObject(QStringLiteral("Filter.Auswahl"));
        object->call(QStringLiteral("speichern"), {QStringLiteral("1"), filter, QStringLiteral("A"), number});
        object->close();
    } catch (const KorvexError& error) {
        return error.description();
    }
    factory.disconnect();
    return QString();
}

// Answers the dialog of "Neu…", "Umbenennen…" and "Kopieren…": the number (left as the
// dialog proposes it when empty) and the description, then "OK". `proposed` is the number
// the dialog showed.
std::function<void(QDialog&)> fillFilterDialog(const QString& number, const QString& description, QString* proposed,
                                               const QString& shot)
{
    return [=](QDialog& dialog) {
        if (dialog.objectName() != QStringLiteral("FMFilter"))
            return;
        auto* numberBox = dialog.findChild<QLineEdit*>(QStringLiteral("FNR"));
        if (proposed)
            *proposed = numberBox->text();
        if (!number.isEmpty())
            numberBox->setText(number);
        dialog.findChild<QLineEdit*>(QStringLiteral("FBEZ"))->setText(description);
        screenshot(&dialog, shot);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BUOk")), Qt::LeftButton);
    };
}

// Uses the article search as a user does once it is up: a search text, Enter, then the
// first hit not in `taken`, chosen with Enter. `chosen` is that hit's number.
class ArticleSearchUser final : public QObject {
public:
    explicit ArticleSearchUser(QStringList taken)
        : m_taken(std::move(taken))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(20);
    }
    QString chosen;
    QString failure;

private:
    void answer()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("FMArtsu") || !dialog->isVisible())
            return;
        m_timer.stop();
        dialog->activateWindow();
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SKBEZ"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("ARTSULI"));
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("G"));
        QTest::keyClick(text, Qt::Key_Return);
        if (!QTest::qWaitFor([hits] { return hits->model()->rowCount() > 0; }, 10000))
            failure = QStringLiteral("the article search found nothing");
        for (int row = 0; row < hits->model()->rowCount() && chosen.isEmpty(); ++row) {
            const QString number = hits->model()->index(row, 0).data().toString();
            if (!m_taken.contains(number)) {
                hits->selectRow(row);
                chosen = number;
            }
        }
        if (chosen.isEmpty())
            failure = QStringLiteral("every hit of the first page is in the filter");
        QTest::keyClick(hits, Qt::Key_Return);
    }

    QStringList m_taken;
    QTimer m_timer;
};

struct Program {
    // Without launchers the program's own search dialogs open. signOn: company, branch,
    // user and password as the command line gives them.
    Program(const KorvexdProcess& server, SearchLaunchers* launchers,
            const QString& signOn = QStringLiteral("1 0 DEM demo"))
    {
        ListoraOptions options;
        options.settingsFolder = dir.path();
        options.tracePath = dir.filePath(QStringLiteral("trace.nlt"));
        options.programControl = &noEnd;
        options.launchers = launchers;
        options.commandLine =
            QStringLiteral("%1 %2 %3 KORVEX").arg(signOn, server.host()).arg(server.port());
        program = std::make_unique<ListoraProgram>(std::move(options));
        program->start();
    }
    ~Program()
    {
        // Leaving with unsaved changes asks; the test has checked what it wanted by then.
        window().hide();
    }

    FMStartWindow& window() { return program->mainWindow(); }
    QTableView* grid() { return window().findChild<QTableView*>(QStringLiteral("TDBGrid1")); }
    QtGridModel* model() { return qobject_cast<QtGridModel*>(grid()->model()); }
    QPushButton* button(const char* name) { return window().findChild<QPushButton*>(QString::fromLatin1(name)); }

    bool pickFilter(const QString& number)
    {
        auto* combo = window().findChild<QComboBox*>(QStringLiteral("lifilter"));
        if (!QTest::qWaitFor([combo] { return combo->count() > 0; }, 10000))
            return false;
        const int index = combo->findText(number);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return grid()->isEnabled();
    }
    // Shows a long filter of `entries` entries: true when its first rows are read, and only
    // those (print and export read the rest).
    bool showFirstScreenOf(const QString& number, qsizetype entries)
    {
        return pickFilter(number) && QTest::qWaitFor([this] { return model()->knownRows() > 0; }, 10000)
               && model()->knownRows() < entries;
    }
    // "<number>;<description>" of every row the grid holds.
    QStringList gridEntries()
    {
        QStringList result;
        for (int row = 0; row < model()->newRowLine(); ++row)
            result.append(model()->data(model()->index(row, 0), Qt::DisplayRole).toString() + u';'
                          + model()->data(model()->index(row, 1), Qt::DisplayRole).toString());
        return result;
    }
    QAction* action(const char* name) { return window().findChild<QAction*>(QString::fromLatin1(name)); }
    QComboBox* combo() { return window().findChild<QComboBox*>(QStringLiteral("lifilter")); }
    QString status() { return window().findChild<QLineEdit*>(QStringLiteral("status"))->text(); }
    // The description the filter list gives the number, "" when it does not list it.
    QString listedDescription(const QString& number)
    {
        const int index = combo()->findText(number);
        return index < 0 ? QString() : combo()->model()->index(index, 1).data().toString();
    }
    QStringList gridNumbers()
    {
        QStringList result;
        for (int row = 0; row < model()->newRowLine(); ++row)
            result.append(model()->data(model()->index(row, 0), Qt::DisplayRole).toString());
        return result;
    }
    // Types a number into "Code" of the new-row line and presses Enter, as a scanner does.
    void typeNumber(const QString& number)
    {
        const QModelIndex cell = model()->index(model()->newRowLine(), 0);
        grid()->setFocus();
        grid()->setCurrentIndex(cell);
        grid()->edit(cell);
        auto* box = grid()->findChild<QLineEdit*>(QStringLiteral("Code"));
        QVERIFY(box);
        QTest::keyClicks(box, number);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::qWait(50);
    }

    QTemporaryDir dir;
    NoProgramEnd noEnd;
    std::unique_ptr<ListoraProgram> program;
};

} // namespace

class TestGridEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void typeSearchRemoveAndSave();
    void failedSave_repeated_leavesExactlyTheGridOnTheServer();
    void exportAndPrint_ofTheLongFilter_holdTheServersEntries();
    void export_losingTheServerMidRead_showsTheErrorBoxAndWritesNothing();
    void filterOfSeveralBlocks_scrolledPrintedAndReloaded_showsExactlyItsEntries();
    void newCompanyFromTheAdministrationGuide();
    void colleaguesSave_beforeMine_isAskedAbout_data();
    void colleaguesSave_beforeMine_isAskedAbout();
    void filterMadeFilledRenamedCopiedAndDeleted_fromTheMenus();
};

void TestGridEndToEnd::typeSearchRemoveAndSave()
{
    QTemporaryDir tills;
    KorvexdProcess::Options options;
    options.extraArguments = {QStringLiteral("--publish-dir"), tills.path()};
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const QStringList before = serverEntries(server, QStringLiteral("3"));
    QCOMPARE(before.size(), 12);
    const QString typed = articlesNotIn(before, 1).constFirst();
    ArticleSearchUser search(before + QStringList{typed});
    BoxCloser boxes;
    Program p(server, nullptr);
    QVERIFY(p.pickFilter(QStringLiteral("3")));
    QTRY_COMPARE(p.gridNumbers(), before);

    p.typeNumber(typed);
    QTRY_COMPARE(p.model()->newRowLine(), 13);
    // F4 in "Code" opens the article search (modal: the key returns once it is closed);
    // its choice becomes a row.
    // (Enter has opened "Code" of the fresh new-row line; the key goes to its box.)
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : p.grid(), Qt::Key_F4);
    QVERIFY2(search.failure.isEmpty(), qPrintable(search.failure));
    QTRY_COMPARE(p.model()->newRowLine(), 14);
    const QStringList fresh{typed, search.chosen};
    QCOMPARE(p.model()->headerData(13, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("neu"));
    // Remove the first read entry.
    p.grid()->selectRow(0);
    QTest::mouseClick(p.button("BULoe"), Qt::LeftButton);
    QVERIFY(p.button("BuSpeich")->isEnabled());

    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
    QStringList expected = before.mid(1) + fresh;
    QCOMPARE(serverEntries(server, QStringLiteral("3")), expected);
    // The grid reads the filter afresh; rows below the screen come as the event loop runs.
    QTRY_COMPARE(p.gridNumbers(), expected);
    // It stays at the row the user was at: the first.
    QCOMPARE(p.grid()->currentIndex().row(), 0);
    QVERIFY(!p.button("BuSpeich")->isEnabled());
    QVERIFY(p.window().findChild<QLineEdit*>(QStringLiteral("status"))->text().startsWith(
        QStringLiteral("2 hinzugefügt, 1 entfernt – an die Kassen übergeben")));
    // The tills' file holds the saved filter: a header, then the entries in filter order.
    QFile published(tills.filePath(QStringLiteral("1/sortiment-3.csv")));
    QVERIFY(published.open(QIODevice::ReadOnly));
    const QByteArray bytes = published.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), expected.size() + 1);
    QCOMPARE(lines.at(0), QStringLiteral("Nr;Bezeichnung;Stand;Zeit"));
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i + 1).section(u';', 0, 0), expected.at(i));
}

void TestGridEndToEnd::failedSave_repeated_leavesExactlyTheGridOnTheServer()
{
    KorvexdProcess first;
    QVERIFY2(first.isRunning(), qPrintable(first.errorText()));
    const QStringList before = serverEntries(first, QStringLiteral("2"));
    const QStringList fresh = articlesNotIn(before, 300);
    FakeSearchLaunchers launchers;
    BoxCloser boxes;
    Program p(first, &launchers);
    QVERIFY(p.pickFilter(QStringLiteral("2")));
    QTRY_COMPARE(p.gridNumbers(), before);
    p.window().logic().pasteCodes(fresh);
    QCOMPARE(p.model()->newRowLine(), before.size() + 300);
    for (int i = 0; i < 5; ++i) {
        p.grid()->selectRow(0);
        QTest::mouseClick(p.button("BULoe"), Qt::LeftButton);
    }
    const QStringList expected = p.gridNumbers();

    // The server dies as the save starts and is back on its database and its port at once.
    // korvexd saves the changes in one step against the filter's change count: all of them
    // or none. The client either had not seen the connection end yet (its call fails: the
    // error box, every change kept, saving again sends them) or had (it connects anew and
    // saves).
    std::unique_ptr<KorvexdProcess> second;
    int passes = 0;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, &killer, [&] {
        if (!p.button("BuSpeich")->isEnabled() && ++passes == 1) {
            killer.stop();
            ::kill(pid_t(first.processId()), SIGKILL);
            first.stop();
            KorvexdProcess::Options options;
            options.initDemo = false;
            options.databasePath = first.databasePath();
            options.extraArguments = {QStringLiteral("--port"), QString::number(first.port())};
            second = std::make_unique<KorvexdProcess>(options);
        }
    });
    killer.start(0);
    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QCOMPARE(passes, 1);
    QVERIFY2(second && second->isRunning(), qPrintable(second ? second->errorText() : QString()));
    QVERIFY2(boxes.texts.size() <= 1, qPrintable(boxes.texts.join(u'\n')));
    if (!boxes.texts.isEmpty()) {
        QVERIFY2(boxes.texts[0].contains(QStringLiteral("FMStart.BuSpeich_Click")), qPrintable(boxes.texts[0]));
        QVERIFY(p.button("BuSpeich")->isEnabled());
        QCOMPARE(p.gridNumbers(), expected);
        QCOMPARE(serverEntries(*second, QStringLiteral("2")), before);
        QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);
        QVERIFY2(boxes.texts.size() == 1, qPrintable(boxes.texts.join(u'\n')));
    }

    QStringList held = serverEntries(*second, QStringLiteral("2"));
    QStringList shown = expected;
    held.sort();
    shown.sort();
    QCOMPARE(held, shown);
    QVERIFY(!p.button("BuSpeich")->isEnabled());
    // The grid shows what the server holds.
    QVERIFY(p.window().logic().fetchAllRows());
    QStringList grid = p.gridNumbers();
    grid.sort();
    QCOMPARE(grid, held);
}

void TestGridEndToEnd::exportAndPrint_ofTheLongFilter_holdTheServersEntries()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const QStringList entries = serverEntries(server, QStringLiteral("1"), true);
    QVERIFY2(entries.size() > 1000, qPrintable(QString::number(entries.size())));
    FakeSearchLaunchers launchers;
    BoxCloser boxes;

    // Export from a program that has read only the first screen of the filter.
    {
        Program p(server, &launchers);
        QVERIFY(p.showFirstScreenOf(QStringLiteral("1"), entries.size()));
        const QString path = p.dir.filePath(QStringLiteral("Kassensortiment.csv"));
        DialogAnswer<QFileDialog> save(saveAs(path));

        QTest::mouseClick(p.button("BUExport"), Qt::LeftButton);

        QCOMPARE(save.titles, QStringList{QStringLiteral("Export - File")});
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("\xEF\xBB\xBF") + (entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        // The grid holds every entry now, and "Export" is back.
        QCOMPARE(p.model()->knownRows(), entries.size());
        QVERIFY(p.model()->endKnown());
        QVERIFY(p.button("BUExport")->isEnabled());
        QVERIFY(!hourglass());
    }

    // Print to a PDF from another such program: printing reads the rest itself.
    {
        Program p(server, &launchers);
        QVERIFY(p.showFirstScreenOf(QStringLiteral("1"), entries.size()));
        const QString description = p.window().findChild<QLineEdit*>(QStringLiteral("filtbez"))->text();
        QVERIFY(!description.isEmpty());
        const QString pdf = p.dir.filePath(QStringLiteral("Kassensortiment.pdf"));
        DialogAnswer<PrintPreviewDialog> preview(printToPdf(pdf));

        const QDate dayBefore = QDate::currentDate();
        QTest::mouseClick(p.button("BUDruck"), Qt::LeftButton);
        const QDate dayAfter = QDate::currentDate();

        QCOMPARE(preview.titles, QStringList{QStringLiteral("Druckvorschau - KORVEX Listora")});
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
        QCOMPARE(p.model()->knownRows(), entries.size());
        QVERIFY(p.button("BUDruck")->isEnabled());
        // pdftotext gives runs of blanks back as it sees fit: compare with single blanks.
        const QString text = firstPageText(pdf).simplified();
        // The header in full, with the date and time in the system's formats.
        const QRegularExpression header(QStringLiteral("^KORVEX Artikelfilter %1 Datum: (.+) \\d?\\d\\D\\d\\d\\D\\d\\d.* Code Bezeichnung ")
                                            .arg(QRegularExpression::escape(description.simplified())));
        const QRegularExpressionMatch match = header.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text.left(400)));
        QVERIFY2(match.captured(1) == QLocale::system().toString(dayBefore, QLocale::ShortFormat)
                     || match.captured(1) == QLocale::system().toString(dayAfter, QLocale::ShortFormat),
                 qPrintable(match.captured(1)));
        // The first rows in grid order, each "number description".
        QString firstRows;
        for (int i = 0; i < 5; ++i)
            firstRows += QString(entries[i]).replace(u';', u' ') + u' ';
        QVERIFY2(text.contains(firstRows.simplified()), qPrintable(text.left(800)));
    }
}

void TestGridEndToEnd::export_losingTheServerMidRead_showsTheErrorBoxAndWritesNothing()
{
    // Long enough that the export reads for a while and lets window events run meanwhile:
    // read in blocks, a hundred thousand entries take more than one pass of them.
    constexpr int Entries = 100000;
    KorvexdProcess::Options options;
    options.demoArticles = Entries + 1000;
    options.demoFilterEntries = Entries;
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    FakeSearchLaunchers launchers;
    BoxCloser boxes;
    Program p(server, &launchers);
    QVERIFY(p.showFirstScreenOf(QStringLiteral("1"), Entries));
    const int firstScreen = p.model()->knownRows();
    const QString path = p.dir.filePath(QStringLiteral("Kassensortiment.csv"));
    DialogAnswer<QFileDialog> save(saveAs(path));

    // The server dies while the export waits for an answer. At the second pass of window
    // events with "Export" disabled (the first comes before the reading starts) it is
    // stopped, so the next call waits; half a second later it is killed, which closes the
    // connection under that call. (Killed between two calls, it would be found gone
    // before the next one, and the program would try to connect again, as any access does.)
    int passes = 0;
    bool hourglassWhileReading = false;
    std::thread delayedKill;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, &killer, [&] {
        if (p.button("BUExport")->isEnabled() || ++passes < 2)
            return;
        hourglassWhileReading = hourglass();
        const auto pid = pid_t(server.processId());
        ::kill(pid, SIGSTOP);
        delayedKill = std::thread([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::kill(pid, SIGKILL);
        });
        killer.stop();
    });
    killer.start(0);
    QTest::mouseClick(p.button("BUExport"), Qt::LeftButton);
    if (delayedKill.joinable())
        delayedKill.join();

    QCOMPARE(passes, 2);
    QVERIFY(hourglassWhileReading);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QStringLiteral("Filtereinträge lesen")), qPrintable(boxes.texts[0]));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(p.dir.path()).entryList({QStringLiteral("*.csv*")}, QDir::Files), QStringList());
    // Some rows came before the server went; "Export" and the pointer are back.
    QVERIFY(p.model()->knownRows() > firstScreen);
    QVERIFY(p.model()->knownRows() < Entries);
    QVERIFY(p.button("BUExport")->isEnabled());
    QVERIFY(!hourglass());
}

void TestGridEndToEnd::filterOfSeveralBlocks_scrolledPrintedAndReloaded_showsExactlyItsEntries()
{
    // The grid reads in blocks of the server's: more entries than two of them.
    constexpr int Entries = 2 * FilterEntryReader::BlockEntries + 123;
    KorvexdProcess::Options options;
    options.demoArticles = Entries + 1000;
    options.demoFilterEntries = Entries;
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const QStringList entries = serverEntries(server, QStringLiteral("1"), true);
    QCOMPARE(entries.size(), Entries);
    FakeSearchLaunchers launchers;
    BoxCloser boxes;

    // Printing from a program that has read only the first screen reads the rest.
    {
        Program p(server, &launchers);
        QVERIFY(p.showFirstScreenOf(QStringLiteral("1"), Entries));
        int pages = -1;
        DialogAnswer<PrintPreviewDialog> preview([&pages](PrintPreviewDialog& dialog) {
            pages = dialog.pageCount();
            dialog.accept();
        });
        QTest::mouseClick(p.button("BUDruck"), Qt::LeftButton);
        QVERIFY2(pages > Entries / 100, qPrintable(QString::number(pages)));
        QCOMPARE(p.gridEntries(), entries);
    }

    // Ctrl+End reads to the end.
    Program p(server, &launchers);
    QVERIFY(p.showFirstScreenOf(QStringLiteral("1"), Entries));
    p.grid()->setFocus();
    QTest::keyClick(p.grid(), Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(p.model()->endKnown(), 60000);
    QCOMPARE(p.gridEntries(), entries);

    // The reload after a save shows the server's entries: the new one last, with its key.
    const QString added = articlesNotIn(serverEntries(server, QStringLiteral("1")), 1).constFirst();
    p.typeNumber(added);
    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);
    const QStringList afterSave = serverEntries(server, QStringLiteral("1"), true);
    QCOMPARE(afterSave.size(), Entries + 1);
    QVERIFY(afterSave.constLast().startsWith(added + u';'));
    QVERIFY(p.model()->knownRows() < Entries);
    p.grid()->setFocus();
    QTest::keyClick(p.grid(), Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(p.model()->endKnown(), 60000);
    QCOMPARE(p.gridEntries(), afterSave);
    QCOMPARE(p.model()->headerData(Entries, Qt::Vertical, Qt::DisplayRole).toString(), QString::number(Entries + 1));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
}

// The shell blocks of docs/administration.md that set up a company, as an administrator
// runs them one after the other; the last, which serves, is the test's own.
QString administrationGuideSetUp()
{
    QFile guide(QStringLiteral(KORVEX_SOURCE_DIR "/docs/administration.md"));
    if (!guide.open(QIODevice::ReadOnly))
        return QString();
    const QString section = QString::fromUtf8(guide.readAll())
                                .section(QStringLiteral("## Setting up a new company"), 1)
                                .section(QStringLiteral("\n## "), 0, 0);
    static const QRegularExpression block(QStringLiteral("```sh\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    QString script;
    for (auto it = block.globalMatch(section); it.hasNext();) {
        const QString commands = it.next().captured(1);
        if (!commands.contains(QStringLiteral("--publish-dir")))
            script += commands;
    }
    return script;
}

// A company that is not the demo, set up from files exactly as the administration guide
// says; its user signs on through the client, finds an imported article in the search
// dialog and saves it into the imported filter; the tills' folder then holds the filter.
void TestGridEndToEnd::newCompanyFromTheAdministrationGuide()
{
    QTemporaryDir work;
    const QString script = administrationGuideSetUp();
    QVERIFY(script.contains(QStringLiteral("--import articles")));
    const QString database = work.filePath(QStringLiteral("db/korvex.sqlite"));
    const QString tills = work.filePath(QStringLiteral("kassen"));
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QFileInfo(KorvexdProcess::binaryPath()).absolutePath() + u':'
                                                   + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("DB"), database);
    environment.insert(QStringLiteral("TILLS"), tills);
    environment.insert(QStringLiteral("NEW_PASSWORD"), QStringLiteral("Sommer2026"));
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(work.path());
    shell.start(QStringLiteral("bash"), {QStringLiteral("-euc"), script});
    QVERIFY(shell.waitForFinished(120000));
    QVERIFY2(shell.exitCode() == 0, qPrintable(QString::fromLocal8Bit(shell.readAllStandardError())));
    QVERIFY(QDir().mkpath(tills));

    KorvexdProcess::Options options;
    options.initDemo = false;
    options.databasePath = database;
    options.extraArguments = {QStringLiteral("--publish-dir"), tills};
    KorvexdProcess server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    ArticleSearchUser search({QStringLiteral("200001")});
    BoxCloser boxes;
    Program p(server, nullptr, QStringLiteral("2 0 BLÜ Sommer2026"));
    QVERIFY(p.pickFilter(QStringLiteral("1")));
    QTRY_COMPARE(p.gridNumbers(), QStringList{QStringLiteral("200001")});

    // F4 in "Code" of the new-row line opens the article search.
    const QModelIndex cell = p.model()->index(p.model()->newRowLine(), 0);
    p.grid()->setFocus();
    p.grid()->setCurrentIndex(cell);
    p.grid()->edit(cell);
    auto* box = p.grid()->findChild<QLineEdit*>(QStringLiteral("Code"));
    QVERIFY(box);
    QTest::keyClick(box, Qt::Key_F4); // the dialog opens once the editor has closed
    QTRY_COMPARE(p.model()->newRowLine(), 2);
    QVERIFY2(search.failure.isEmpty(), qPrintable(search.failure));
    QCOMPARE(search.chosen, QStringLiteral("200002"));
    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
    QVERIFY(p.window().findChild<QLineEdit*>(QStringLiteral("status"))->text().startsWith(
        QStringLiteral("1 hinzugefügt, 0 entfernt – an die Kassen übergeben")));
    QFile published(tills + QStringLiteral("/2/sortiment-1.csv"));
    QVERIFY(published.open(QIODevice::ReadOnly));
    // Each entry with the filter's count and the time it was written.
    const QList<QByteArray> lines = published.readAll().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("\xEF\xBB\xBFNr;Bezeichnung;Stand;Zeit\r"));
    QVERIFY(lines.at(1).startsWith("200001;Regentonne gr\xC3\xBCn 300 l;"));
    QVERIFY(lines.at(2).startsWith("200002;Gie\xC3\x9F" "kanne Zink 10 l;"));
}

void TestGridEndToEnd::colleaguesSave_beforeMine_isAskedAbout_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("mine applied to theirs") << QStringLiteral("Trotzdem speichern");
    QTest::newRow("theirs shown, mine dropped") << QStringLiteral("Neu laden");
    QTest::newRow("nothing saved, mine kept") << QStringLiteral("Abbrechen");
}

// Filter 3 is shown; a colleague saves it from another session; then the user saves.
void TestGridEndToEnd::colleaguesSave_beforeMine_isAskedAbout()
{
    QFETCH(QString, choice);
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const QStringList before = serverEntries(server, QStringLiteral("3"));
    const QStringList added = articlesNotIn(before, 2);
    FakeSearchLaunchers launchers;
    Program p(server, &launchers);
    QVERIFY(p.pickFilter(QStringLiteral("3")));
    QTRY_COMPARE(p.gridNumbers(), before);

    QCOMPARE(colleagueAdds(server, QStringLiteral("3"), added.at(0)), QString());
    p.typeNumber(added.at(1));
    QStringList questions;
    DialogAnswer<QMessageBox> answer([&](QMessageBox& box) {
        questions.append(box.text());
        if (choice == QStringLiteral("Trotzdem speichern"))
            screenshot(&box, QStringLiteral("colleagues-save-question"));
        for (QAbstractButton* button : box.buttons()) {
            if (button->text().remove(u'&') == choice) // the box gives each button a mnemonic
                button->click();
        }
    });
    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.constFirst().startsWith(
                 QStringLiteral("Der Filter wurde inzwischen von Björn Müller geändert (")),
             qPrintable(questions.constFirst()));
    const QStringList theirs = before + QStringList{added.at(0)};
    const QStringList both = theirs + QStringList{added.at(1)};
    if (choice == QStringLiteral("Trotzdem speichern")) {
        QCOMPARE(serverEntries(server, QStringLiteral("3")), both);
        QTRY_COMPARE(p.gridNumbers(), both);
        QVERIFY(!p.button("BuSpeich")->isEnabled());
        QCOMPARE(p.status(), QStringLiteral("1 hinzugefügt, 0 entfernt"));
    } else if (choice == QStringLiteral("Neu laden")) {
        QCOMPARE(serverEntries(server, QStringLiteral("3")), theirs);
        QTRY_COMPARE(p.gridNumbers(), theirs);
        QVERIFY(!p.button("BuSpeich")->isEnabled());
        QCOMPARE(p.status(), QStringLiteral("Neu gelesen – die eigenen Änderungen sind verworfen"));
    } else {
        QCOMPARE(serverEntries(server, QStringLiteral("3")), theirs);
        QCOMPARE(p.gridNumbers(), before + QStringList{added.at(1)});
        QVERIFY(p.button("BuSpeich")->isEnabled());
        QCOMPARE(p.status(), QStringLiteral("Nicht gespeichert – die Änderungen sind erhalten"));
    }
}

// A user makes a filter, fills it by typing and from a file, takes the import back and
// makes it again, saves, renames the filter, copies it, reads the copy's history and an
// entry's, and deletes the copy: all from the menus, against korvexd.
void TestGridEndToEnd::filterMadeFilledRenamedCopiedAndDeleted_fromTheMenus()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    FakeSearchLaunchers launchers;
    QStringList boxTexts;
    DialogAnswer<QMessageBox> boxes([&boxTexts](QMessageBox& box) {
        boxTexts.append(box.text());
        const bool question = box.standardButtons().testFlag(QMessageBox::Yes);
        if (question)
            screenshot(&box, QStringLiteral("filter-delete-question"));
        box.button(question ? QMessageBox::Yes : QMessageBox::Ok)->click();
    });
    Program p(server, &launchers);
    QVERIFY(QTest::qWaitFor([&p] { return p.combo()->count() > 0; }, 10000));

    // "Neu…": the number proposed, a description.
    QString number;
    {
        DialogAnswer<QDialog> dialog(
            fillFilterDialog(QString(), QStringLiteral("Sommeraktion"), &number, QStringLiteral("filter-new")));
        p.action("mNeu")->trigger();
    }
    QVERIFY(!number.isEmpty());
    QCOMPARE(p.combo()->currentText(), number);
    QCOMPARE(p.listedDescription(number), QStringLiteral("SOMMERAKTION"));
    QVERIFY(p.grid()->isEnabled());
    QCOMPARE(p.gridNumbers(), QStringList());

    // One number typed, two imported from a file; the import taken back and made again.
    const QStringList numbers = articlesNotIn({}, 3);
    p.typeNumber(numbers.at(0));
    const QString list = p.dir.filePath(QStringLiteral("nummern.txt"));
    {
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((numbers.at(1) + QStringLiteral("\n") + numbers.at(2) + QStringLiteral("\n")).toUtf8());
    }
    {
        DialogAnswer<QFileDialog> open(saveAs(list)); // typed into the name box as well
        p.action("mImportieren")->trigger();
    }
    QCOMPARE(p.gridNumbers(), numbers);
    screenshotOfMenu(p.window(), "Bearbeiten", QStringLiteral("edit-menu"));
    p.action("mRueckgaengig")->trigger();
    QCOMPARE(p.gridNumbers(), QStringList{numbers.at(0)});
    p.action("mWiederholen")->trigger();
    QCOMPARE(p.gridNumbers(), numbers);
    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);
    QCOMPARE(serverEntries(server, number), numbers);
    QVERIFY(!p.button("BuSpeich")->isEnabled());

    // "Umbenennen…": the list shows the new description at once.
    {
        DialogAnswer<QDialog> dialog(
            fillFilterDialog(QString(), QStringLiteral("Herbstaktion"), nullptr, QStringLiteral("filter-rename")));
        p.action("mUmbenennen")->trigger();
    }
    QCOMPARE(p.listedDescription(number), QStringLiteral("HERBSTAKTION"));
    QCOMPARE(p.combo()->currentText(), number);
    screenshotOfMenu(p.window(), "Filter", QStringLiteral("filter-menu"));

    // "Kopieren…" to the next number: the copy is shown, with every entry.
    const QString copy = QString::number(number.toLongLong() + 1);
    {
        DialogAnswer<QDialog> dialog(
            fillFilterDialog(copy, QStringLiteral("Kopie"), nullptr, QStringLiteral("filter-copy")));
        p.action("mKopieren")->trigger();
    }
    QCOMPARE(p.combo()->currentText(), copy);
    QCOMPARE(p.listedDescription(copy), QStringLiteral("KOPIE"));
    QCOMPARE(serverEntries(server, copy), numbers);
    QTRY_COMPARE(p.gridNumbers(), numbers);

    // "Verlauf…" of the copy, and Ctrl+H on its first row: the history of that entry.
    const auto historyActions = [](QDialog& dialog, QStringList* actions, QStringList* entries) {
        auto* view = dialog.findChild<QTableView*>(QStringLiteral("LIVERLAUF"));
        (void)QTest::qWaitFor([view] { return view->model()->rowCount() > 0; }, 10000); // none: compared below
        screenshot(&dialog, view->model()->rowCount() == 1 ? QStringLiteral("history-of-an-entry")
                                                           : QStringLiteral("history"));
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            actions->append(view->model()->index(row, 3).data().toString());
            entries->append(view->model()->index(row, 4).data().toString());
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BUSchliessen")), Qt::LeftButton);
    };
    QStringList actions;
    QStringList entries;
    {
        DialogAnswer<QDialog> dialog([&](QDialog& d) {
            if (d.objectName() == QStringLiteral("FMVerlauf"))
                historyActions(d, &actions, &entries);
        });
        p.action("mVerlauf")->trigger();
    }
    actions.sort();
    QCOMPARE(actions, QStringList({"hinzugefügt", "hinzugefügt", "hinzugefügt", "kopiert"}));
    entries.sort();
    QCOMPARE(entries, QStringList{QString()} + numbers);
    actions.clear();
    entries.clear();
    {
        DialogAnswer<QDialog> dialog([&](QDialog& d) {
            if (d.objectName() == QStringLiteral("FMVerlauf"))
                historyActions(d, &actions, &entries);
        });
        // The menu's shortcut: it reaches the window while the window is active.
        p.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window()));
        p.grid()->setFocus();
        p.grid()->setCurrentIndex(p.model()->index(0, 0));
        QTest::keyClick(p.grid(), Qt::Key_H, Qt::ControlModifier);
    }
    QCOMPARE(actions, QStringList{QStringLiteral("hinzugefügt")});
    QCOMPARE(entries, QStringList{numbers.at(0)});

    // "Löschen…" of the copy asks, naming it and its entries; the original stays.
    QVERIFY2(boxTexts.isEmpty(), qPrintable(boxTexts.join(u'\n')));
    p.action("mFilterLoeschen")->trigger();
    QCOMPARE(boxTexts.size(), 1);
    QVERIFY2(boxTexts.constFirst().contains(copy) && boxTexts.constFirst().contains(QStringLiteral("3 Einträgen")),
             qPrintable(boxTexts.constFirst()));
    QCOMPARE(serverEntries(server, copy), QStringList());
    QTRY_COMPARE(p.combo()->findText(copy), -1);
    QVERIFY(!p.listedDescription(number).isEmpty());
    QCOMPARE(serverEntries(server, number), numbers);
}

QTEST_MAIN(TestGridEndToEnd)

#include "tst_gride2e.moc"
