#include "about/qt/frmAboutWindow.h"
#include "fakes/SessionHarness.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace korvex;
using namespace korvex::test;

class TestFrmAboutWindow : public QObject {
    Q_OBJECT

private slots:
    void showsTitlePicturesLinksAndButtons();
    void okAndEscapeCloseTheBox();
    void showsWithoutModality();
};

void TestFrmAboutWindow::showsTitlePicturesLinksAndButtons()
{
    SessionHarness h;
    frmAboutWindow window(h.api, QStringLiteral("KORVEX Listora"));
    window.showModeless();

    QCOMPARE(window.windowTitle(), QStringLiteral("Info zu KORVEX Listora"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Producktname"))->text(), QStringLiteral("Produktname"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("KORVEX Listora"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QString());
    for (const char* picture : {"Image1", "Image2"})
        QVERIFY2(!window.findChild<QLabel*>(QLatin1String(picture))->pixmap().isNull(), picture);
    const QString mail = window.findChild<QLabel*>(QStringLiteral("ctHyperLink1"))->text();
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
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(TestFrmAboutWindow)
#include "tst_frmaboutwindow.moc"
