#include "KorvexdProcess.h"
#include "NoProgramEnd.h"
#include "app/qt/FMStartWindow.h"
#include "app/qt/ListoraProgram.h"
#include "db/net/TcpDbFactory.h"
#include "db/session/cacheapi.h"
#include "fakes/FakeSearchLaunchers.h"
#include "ui/ProgramControl.h"
#include "ui/qt/QtGridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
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

// The entries of an article filter as korvexd holds them, read over a connection of its own.
QStringList serverEntries(const KorvexdProcess& server, const QString& filter)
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
        numbers.append(answer.section(u'|', 1).section(u'\n', 0, 0));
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

struct Program {
    Program(const KorvexdProcess& server, SearchLaunchers& launchers)
    {
        ListoraOptions options;
        options.settingsFolder = dir.path();
        options.tracePath = dir.filePath(QStringLiteral("trace.nlt"));
        options.programControl = &noEnd;
        options.launchers = &launchers;
        options.commandLine =
            QStringLiteral("1 0 DEM demo %1 %2 KORVEX").arg(server.host()).arg(server.port());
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
};

void TestGridEndToEnd::typeSearchRemoveAndSave()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const QStringList before = serverEntries(server, QStringLiteral("3"));
    QCOMPARE(before.size(), 12);
    const QStringList fresh = articlesNotIn(before, 2);
    // The search dialogs may not be part of the program yet: a launcher that answers
    // as the article search does when the user picks a hit.
    FakeSearchLaunchers launchers;
    launchers.answer = fresh[1];
    BoxCloser boxes;
    Program p(server, launchers);
    QVERIFY(p.pickFilter(QStringLiteral("3")));
    QTRY_COMPARE(p.gridNumbers(), before);

    p.typeNumber(fresh[0]);
    QTRY_COMPARE(p.model()->newRowLine(), 13);
    // F4 in "Code" opens the article search; its choice becomes a row.
    // (Enter has opened "Code" of the fresh new-row line; the key goes to its box.)
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : p.grid(), Qt::Key_F4);
    QTRY_COMPARE(p.model()->newRowLine(), 14);
    QCOMPARE(launchers.searches, QStringList{QStringLiteral("ar")});
    QCOMPARE(p.model()->headerData(13, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("neu"));
    // Remove the first read entry.
    p.grid()->selectRow(0);
    QTest::mouseClick(p.button("BULoe"), Qt::LeftButton);
    QVERIFY(p.button("BuSpeich")->isEnabled());

    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
    QStringList expected = before.mid(1) + fresh;
    QCOMPARE(serverEntries(server, QStringLiteral("3")), expected);
    QCOMPARE(p.gridNumbers(), expected);
    QVERIFY(!p.button("BuSpeich")->isEnabled());
    QVERIFY(p.window().findChild<QLineEdit*>(QStringLiteral("status"))->text().startsWith(
        QStringLiteral("2 hinzugefügt, 1 entfernt – an die Kassen übergeben")));
}

void TestGridEndToEnd::failedSave_repeated_leavesExactlyTheGridOnTheServer()
{
    KorvexdProcess first;
    QVERIFY2(first.isRunning(), qPrintable(first.errorText()));
    const QStringList before = serverEntries(first, QStringLiteral("2"));
    const QStringList fresh = articlesNotIn(before, 300);
    FakeSearchLaunchers launchers;
    BoxCloser boxes;
    Program p(first, launchers);
    QVERIFY(p.pickFilter(QStringLiteral("2")));
    QTRY_COMPARE(p.gridNumbers(), before);
    p.window().logic().pasteCodes(fresh);
    QCOMPARE(p.model()->newRowLine(), before.size() + 300);
    for (int i = 0; i < 5; ++i) {
        p.grid()->selectRow(0);
        QTest::mouseClick(p.button("BULoe"), Qt::LeftButton);
    }
    const QStringList expected = p.gridNumbers();

    // The server dies in the middle of the save: after some of the additions.
    std::unique_ptr<KorvexdProcess> second;
    int passes = 0;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, &killer, [&] {
        if (!p.button("BuSpeich")->isEnabled() && ++passes == 100) {
            ::kill(pid_t(first.processId()), SIGKILL);
            killer.stop();
        }
    });
    killer.start(0);
    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QCOMPARE(passes, 100);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QStringLiteral("FMStart.BuSpeich_Click speichern")), qPrintable(boxes.texts[0]));
    QVERIFY(p.button("BuSpeich")->isEnabled());
    QCOMPARE(p.gridNumbers(), expected);

    // Restarted on its database and its port, the server takes the repeated save.
    first.stop();
    KorvexdProcess::Options options;
    options.initDemo = false;
    options.databasePath = first.databasePath();
    options.extraArguments = {QStringLiteral("--port"), QString::number(first.port())};
    second = std::make_unique<KorvexdProcess>(options);
    QVERIFY2(second->isRunning(), qPrintable(second->errorText()));
    const QStringList halfway = serverEntries(*second, QStringLiteral("2"));
    QVERIFY(halfway != expected);

    QTest::mouseClick(p.button("BuSpeich"), Qt::LeftButton);

    QVERIFY2(boxes.texts.size() == 1, qPrintable(boxes.texts.join(u'\n')));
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

QTEST_MAIN(TestGridEndToEnd)
#include "tst_gride2e.moc"
