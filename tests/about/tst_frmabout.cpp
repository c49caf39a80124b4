/*
 * Tests frmAbout's logic against fakes. SessionHarness supplies settings, message boxes and trace;
 * FakeForm records the title and unloads; FakeSystemPrograms records lookups and starts. Every
 * test builds a fresh Fixture, so no state carries over between cases. The data-driven sysInfo
 * test covers how the program is chosen: a settings value first, then the desktop's own program,
 * then any other, else the message.
 */
#include "about/frmAbout.h"
#include "fakes/FakeForm.h"
#include "fakes/FakeSystemPrograms.h"
#include "fakes/SessionHarness.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;

namespace {

const QString Title = QStringLiteral("KORVEX Listora");
const QString NotAvailable = QStringLiteral("Systeminformationen sind momentan nicht verfügbar");

// about is declared last, so the harness, form and programs it is given are constructed before it.
struct Fixture {
    SessionHarness h;
    FakeForm form;
    FakeSystemPrograms programs;
    frmAbout about{h.api, form, programs, Title};

    // Stores the path under the same application, section and key that
    // getKeyValue_readsTheSettingsStore reads back.
    void setSettingsPath(const QString& path)
    {
        h.settings.setValue(QStringLiteral("KORVEX Listora"), QStringLiteral("Systeminfo"), QStringLiteral("PATH"),
                            path);
    }
};

} // namespace

class TestFrmAbout : public QObject {
    Q_OBJECT

private slots:
    void load_setsTheCaption();
    void ok_unloadsTheBox();
    void sysInfo_data();
    void sysInfo();
    void sysInfo_failedStartOfTheNamedProgram_showsTheMessage();
    void sysInfo_writesItsTraceEntries();
    void getKeyValue_readsTheSettingsStore();
};

void TestFrmAbout::load_setsTheCaption()
{
    Fixture f;
    f.about.Form_Load();
    QCOMPARE(f.form.title, QStringLiteral("Info zu KORVEX Listora"));
}

void TestFrmAbout::ok_unloadsTheBox()
{
    Fixture f;
    f.about.cmdOK_Click();
    QCOMPARE(f.form.unloadCount, 1);
}

void TestFrmAbout::sysInfo_data()
{
    QTest::addColumn<QString>("settingsPath");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("startedProgram"); // empty: nothing started, the message
    QTest::addColumn<QStringList>("startedArguments");

    // The named program is started as named: nothing is looked up or checked first.
    QTest::newRow("settings value") << "/opt/tools/sysinfo"
                                    << "GNOME" << QStringList{"kinfocenter"} << "/opt/tools/sysinfo" << QStringList{};
    // Blanks around the settings value are trimmed before the program starts.
    QTest::newRow("settings value with blanks around it")
        << "  /opt/tools/sysinfo "
        << "" << QStringList{} << "/opt/tools/sysinfo" << QStringList{};
    // The desktop string names GNOME after a colon. GNOME's program wins over the other installed
    // ones and gets the info-overview argument.
    QTest::newRow("the desktop's own program first")
        << ""
        << "ubuntu:GNOME" << QStringList{"kinfocenter", "gnome-control-center", "hardinfo"}
        << "/usr/bin/gnome-control-center" << QStringList{"info-overview"};
    QTest::newRow("another desktop's program")
        << ""
        << "GNOME" << QStringList{"kinfocenter"} << "/usr/bin/kinfocenter" << QStringList{};
    QTest::newRow("a program of no desktop") << ""
                                             << "" << QStringList{"hardinfo"} << "/usr/bin/hardinfo" << QStringList{};
    // The only installed program is none of those the cases above pick, so nothing starts and the
    // message appears.
    QTest::newRow("nothing found") << ""
                                   << "KDE" << QStringList{"gnome-system-monitor"} << "" << QStringList{};
}

void TestFrmAbout::sysInfo()
{
    QFETCH(QString, settingsPath);
    QFETCH(QString, desktop);
    QFETCH(QStringList, installed);
    QFETCH(QString, startedProgram);
    QFETCH(QStringList, startedArguments);

    Fixture f;
    f.setSettingsPath(settingsPath);
    f.programs.currentDesktop = desktop;
    // Each installed name resolves to /usr/bin/ plus its name, which is what the expected paths
    // assume.
    for (const QString& name : installed)
        f.programs.installed.insert(name, QStringLiteral("/usr/bin/") + name);

    f.about.cmdSysInfo_Click();

    if (startedProgram.isEmpty()) {
        QVERIFY(f.programs.started.isEmpty());
        QCOMPARE(f.h.messages.shown.size(), 1);
        const FakeMessageBox::Shown& box = f.h.messages.shown.constFirst();
        QCOMPARE(box.text, NotAvailable);
        QCOMPARE(box.title, Title);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(box.icon, MsgIcon::None);
        return;
    }
    QCOMPARE(f.programs.started.size(), 1);
    QCOMPARE(f.programs.started.constFirst().program, startedProgram);
    QCOMPARE(f.programs.started.constFirst().arguments, startedArguments);
    QVERIFY(f.h.messages.shown.isEmpty());
    // A program named in the settings must be started without any lookup on the search path.
    if (!settingsPath.isEmpty())
        QVERIFY(f.programs.lookedUp.isEmpty());
}

void TestFrmAbout::sysInfo_failedStartOfTheNamedProgram_showsTheMessage()
{
    Fixture f;
    f.setSettingsPath(QStringLiteral("/no/such/program"));
    f.programs.installed.insert(QStringLiteral("hardinfo"), QStringLiteral("/usr/bin/hardinfo"));
    f.programs.startFails = true;

    // Calls StartSysInfo directly rather than going through the button's click handler.
    f.about.StartSysInfo();

    // The named program is the one to start; its failure is not covered by another one.
    QCOMPARE(f.programs.started.size(), 1);
    QCOMPARE(f.h.messages.texts(), QStringList{NotAvailable});
}

void TestFrmAbout::sysInfo_writesItsTraceEntries()
{
    Fixture f;
    f.about.StartSysInfo();
    // Start and end entries are written even when nothing is found, as with this fixture's empty
    // path and no programs.
    QCOMPARE(f.h.trace.entries(QStringLiteral("frmAbout.StartSysInfo")),
             (QStringList{QStringLiteral("Start;;0"), QStringLiteral("Ende;;0")}));
}

void TestFrmAbout::getKeyValue_readsTheSettingsStore()
{
    Fixture f;
    f.setSettingsPath(QStringLiteral("/usr/bin/x"));
    QString value = QStringLiteral("old");
    QVERIFY(f.about.GetKeyValue(QStringLiteral("KORVEX Listora"), QStringLiteral("Systeminfo"), QStringLiteral("PATH"),
                                value));
    QCOMPARE(value, QStringLiteral("/usr/bin/x"));
    // A missing key returns false and clears the value rather than keeping the old one.
    QVERIFY(!f.about.GetKeyValue(QStringLiteral("KORVEX Listora"), QStringLiteral("Systeminfo"),
                                 QStringLiteral("MISSING"), value));
    QCOMPARE(value, QString());
}

QTEST_GUILESS_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
