/*
 * Tests the Qt about window on screen. Checks its captions, pictures, links and buttons after
 * showModeless, closing by OK and by Escape, opening without modality, and that an error thrown
 * from a button's handler ends in the error box. Each test builds its own SessionHarness and
 * window. Tests that click or type first wait for the window to be exposed.
 */
#include "about/frmAbout.h"
#include "about/qt/frmAboutWindow.h"
#include "db/core/KorvexError.h"
#include "fakes/SessionHarness.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <utility>

using namespace korvex;
using namespace korvex::test;

class TestFrmAboutWindow : public QObject {
    Q_OBJECT

private slots:
    void showsTitlePicturesLinksAndButtons();
    void okAndEscapeCloseTheBox();
    void showsWithoutModality();
    void buttonErrorsGoToTheErrorBox();
};

void TestFrmAboutWindow::showsTitlePicturesLinksAndButtons()
{
    SessionHarness h;
    frmAboutWindow window(h.api, QStringLiteral("KORVEX Listora"));
    window.showModeless();

    QCOMPARE(window.windowTitle(), QStringLiteral("Info zu KORVEX Listora"));
    // The label's object name is spelt Producktname as it stands, and only its text is checked.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Producktname"))->text(), QStringLiteral("Produktname"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("KORVEX Listora"));
    // The version label stays empty.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QString());
    for (const char* picture : {"Image1", "Image2"})
        QVERIFY2(!window.findChild<QLabel*>(QLatin1String(picture))->pixmap().isNull(), picture);
    const QString mail = window.findChild<QLabel*>(QStringLiteral("ctHyperLink1"))->text();
    // The links are checked by the href in each label's rich text, not by the visible text.
    QVERIFY2(mail.contains(QStringLiteral("href=\"mailto:listora-team@korvex.example\"")), qPrintable(mail));
    const QString web = window.findChild<QLabel*>(QStringLiteral("ctHyperLink2"))->text();
    QVERIFY2(web.contains(QStringLiteral("href=\"https://listora.korvex.example/\"")), qPrintable(web));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->text(), QStringLiteral("&Systeminfo..."));
}

void TestFrmAboutWindow::okAndEscapeCloseTheBox()
{
    SessionHarness h;
    frmAboutWindow window(h.api, QStringLiteral("KORVEX Listora"));
    window.showModeless();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QVERIFY(!window.isVisible());

    // Showing the window again after OK shows that it was only hidden, not destroyed.
    window.showModeless();
    QVERIFY(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestFrmAboutWindow::showsWithoutModality()
{
    SessionHarness h;
    frmAboutWindow window(h.api, QStringLiteral("KORVEX Listora"));
    window.showModeless();
    QVERIFY(!window.isModal());
    // No modal widget may be active, so other windows stay usable while the box is open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// An error escaping a button's handler is shown in the error box under the handler's
// name and goes no further than the click.
void TestFrmAboutWindow::buttonErrorsGoToTheErrorBox()
{
    SessionHarness h;
    // A path that does not exist makes the start fail, which leads to the not-available message.
    h.settings.setValue(QString::fromUtf16(frmAbout::SettingsApplication),
                        QString::fromUtf16(frmAbout::SysInfoSection), QString::fromUtf16(frmAbout::SysInfoKey),
                        QStringLiteral("/gibt/es/nicht/sysinfo"));
    bool failed = false;
    // Only the first box throws; exchange sets failed, so the error box shown next goes through.
    h.messages.onShow = [&failed](const FakeMessageBox::Shown&) {
        if (!std::exchange(failed, true))
            throw KorvexError(4711, QStringLiteral("Meldung nicht zu zeigen"));
    };
    frmAboutWindow window(h.api, QStringLiteral("KORVEX Listora"));
    window.showModeless();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdSysInfo")), Qt::LeftButton);
    // Two boxes: the message whose showing threw, then the error box naming the handler and the
    // error number.
    QCOMPARE(h.messages.shown.size(), 2);
    QCOMPARE(h.messages.shown.at(0).text, QStringLiteral("Systeminformationen sind momentan nicht verfügbar"));
    QVERIFY2(h.messages.shown.at(1).text.startsWith(QStringLiteral("Vorgang: frmAbout.cmdSysInfo_Click.")),
             qPrintable(h.messages.shown.at(1).text));
    QVERIFY(h.messages.shown.at(1).text.contains(QStringLiteral("Fehler: 4711")));
    // After the error the window stays open.
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestFrmAboutWindow)
#include "tst_frmaboutwindow.moc"
