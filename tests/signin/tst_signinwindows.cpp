/*
 * Builds the server and sign-in windows offscreen over a SessionHarness and checks their captions,
 * labels and widget properties, plus the modal ownership of the server dialog. The Qt adapters for
 * list boxes and text boxes are exercised directly on plain widgets. A listening but silent
 * QTcpServer drives the connect progress window. Widgets are found by object name through a helper
 * that warns when a name is missing, so a following null dereference comes with its cause. Every
 * test builds its own harness and windows.
 */
#include "db/core/KorvexError.h"
#include "db/net/TcpDbFactory.h"
#include "fakes/SessionHarness.h"
#include "signin/qt/FMPassWindow.h"
#include "signin/qt/FMServerWindow.h"
#include "ui/qt/QtButton.h"
#include "ui/qt/QtListBox.h"
#include "ui/qt/QtProgressDialog.h"
#include "ui/qt/QtTextBox.h"

#include <QtTest>
#include <QtWidgets>

#include <QTcpServer>

using namespace Qt::Literals::StringLiterals;
using korvex::FMPassWindow;
using korvex::FMServerWindow;
using korvex::MsgAnswer;
using korvex::test::SessionHarness;

namespace {

// A caption as shown, without the mark of its mnemonic.
QString shown(const QString& caption)
{
    // Works on a copy because QString::remove changes the string in place; every '&' is dropped.
    return QString(caption).remove(u'&');
}

// Collects the text of every QLabel below window, with mnemonic marks stripped.
QStringList labelTexts(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts.append(shown(label->text()));
    return texts;
}

template <typename T> T* child(const QWidget& window, const QString& name)
{
    // On a miss this warns with the name and still returns nullptr, which callers dereference
    // directly.
    T* widget = window.findChild<T*>(name);
    if (!widget)
        qWarning("no child %s", qPrintable(name));
    return widget;
}

} // namespace

// The two windows built offscreen: captions, labels and the properties the logic
// leaves to the widgets, plus the adapters' few rules of their own.
class TestSigninWindows : public QObject {
    Q_OBJECT

private slots:
    void serverWindowShowsItsControls();
    void passWindowShowsItsControls();
    void passwordTakesTwentyCharactersMasked();
    void serverDialogIsOwnedByTheSignInDialog();
    void editButtonLatchesThroughTheLogic();
    void codeCloseAndEscapeDoNotEndTheProgram();
    void listShowsTwoColumnsAndIgnoresOtherButtons();
    void textBoxFocusAndColours();
    void connectingShowsProgressAndEscapeCancels();
};

void TestSigninWindows::serverWindowShowsItsControls()
{
    SessionHarness h;
    FMServerWindow window(h.api);
    QCOMPARE(window.windowTitle(), u"KORVEX Server"_s);
    const QStringList labels = labelTexts(window);
    for (const QString& label : {u"ServerIP:"_s, u"Port:"_s, u"Firma:"_s, u"Filiale:"_s, u"Namespace:"_s, u"WJ:"_s})
        QVERIFY2(labels.contains(label), qPrintable(label));
    // An empty name matches any object name, so this finds the first QGroupBox in the window.
    QCOMPARE(shown(child<QGroupBox>(window, {})->title()), u"Mögliche Server"_s);
    auto* list = child<QTreeWidget>(window, u"ctList"_s);
    QCOMPARE(list->headerItem()->text(0), u"Nr"_s);
    QCOMPARE(list->headerItem()->text(1), u"Name"_s);

    const QStringList names = {u"BSERVERIP"_s, u"BPORT"_s, u"BFIRMA"_s, u"BFIL"_s, u"BNAMESPACE"_s, u"BWJ"_s};
    // Paired by index with names: each box must show this default text and stay disabled until
    // editing starts.
    const QStringList texts = {u"127.0.0.1"_s, u"1973"_s, u"1"_s, u"0"_s, u"KORVEX"_s, u"0"_s};
    for (int i = 0; i < names.size(); ++i) {
        auto* box = child<QLineEdit>(window, names[i]);
        QCOMPARE(box->text(), texts[i]);
        QVERIFY(!box->isEnabled());
    }
    auto* edit = child<QPushButton>(window, u"BUEdit"_s);
    QCOMPARE(shown(edit->text()), u"Ändern"_s);
    QVERIFY(edit->isCheckable());
    QVERIFY(!edit->isChecked());
    QCOMPARE(shown(child<QPushButton>(window, u"BUZurück"_s)->text()), u"Zurück"_s);
    auto* lock = child<QTimer>(window, u"Lock"_s);
    // The Lock timer is set to 60000 ms but not started by building the window.
    QCOMPARE(lock->interval(), 60000);
    QVERIFY(!lock->isActive());
    const QList<QAction*> items = child<QMenu>(window, u"HRechts"_s)->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(shown(items[0]->text()), u"Eintrag als Standard"_s);
    // Shows that constructing the window performs no database access.
    QVERIFY(h.db.log.isEmpty()); // nothing loaded by building the window
}

void TestSigninWindows::passWindowShowsItsControls()
{
    SessionHarness h;
    FMPassWindow window(h.api);
    QCOMPARE(window.windowTitle(), u"KORVEX Benutzeranmeldung"_s);
    QCOMPARE(shown(child<QLabel>(window, u"Label3"_s)->text()), u"Korvex Passwort:"_s);
    QCOMPARE(child<QLabel>(window, u"Label5"_s)->text(), u"für Kompatibilität mit Altprog!:"_s);
    QCOMPARE(shown(child<QPushButton>(window, u"cmdServer"_s)->text()), u"Server"_s);
    QCOMPARE(shown(child<QPushButton>(window, u"BUSpeich"_s)->text()), u"Anmelden"_s);
    QCOMPARE(shown(child<QPushButton>(window, u"BUAusst"_s)->text()), u"Abbruch"_s);

    // Hidden state and focus are checked only after showing, since they depend on the window being
    // shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(child<QLabel>(window, u"Label5"_s)->isHidden());
    auto* user = child<QLineEdit>(window, u"BUSER"_s);
    QVERIFY(user->isHidden());
    QCOMPARE(user->maxLength(), 20);
    QCOMPARE(window.focusWidget(), child<QLineEdit>(window, u"BPASSWORT"_s));
}

void TestSigninWindows::passwordTakesTwentyCharactersMasked()
{
    SessionHarness h;
    FMPassWindow window(h.api);
    auto* password = child<QLineEdit>(window, u"BPASSWORT"_s);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The 21st character is dropped because the box accepts at most 20.
    QTest::keyClicks(password, u"abcdefghijklmnopqrstu"_s); // 21
    QCOMPARE(password->text(), u"abcdefghijklmnopqrst"_s);
    QCOMPARE(password->displayText(), QString(20, u'*')); // "*", not the style's bullet
}

// The server dialog belongs to the sign-in dialog and opens over it, modally.
void TestSigninWindows::serverDialogIsOwnedByTheSignInDialog()
{
    SessionHarness h;
    FMPassWindow window(h.api);
    FMServerWindow& server = window.serverWindow();
    QCOMPARE(server.parentWidget(), &window);
    QVERIFY(server.isWindow());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QRect shownAt;
    bool modal = false;
    // Queued before the click: the click opens the dialog modally and blocks, so this lambda runs
    // inside that modal loop, records where and whether modally it opened, and hides it so the
    // click returns.
    QTimer::singleShot(0, &server, [&] {
        QTRY_VERIFY(server.isVisible());
        shownAt = server.frameGeometry();
        modal = QApplication::activeModalWidget() == &server;
        server.hide();
    });
    QTest::mouseClick(child<QPushButton>(window, u"cmdServer"_s), Qt::LeftButton);
    QVERIFY(modal);
    // Accepts either centre lying in the other frame, so differing dialog sizes do not matter.
    QVERIFY2(window.frameGeometry().contains(shownAt.center()) || shownAt.contains(window.frameGeometry().center()),
             "the server dialog opens over the sign-in dialog");
}

void TestSigninWindows::editButtonLatchesThroughTheLogic()
{
    SessionHarness h;
    // Entries can be changed after the sign-on only, by an administrator.
    h.session.identity.UserDisplay = u"ABC|Name ABC"_s;
    h.session.identity.UserGroup = u"ADMIN"_s;
    FMServerWindow window(h.api);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* edit = child<QPushButton>(window, u"BUEdit"_s);
    auto* port = child<QLineEdit>(window, u"BPORT"_s);

    // Each click shows one message box and takes the next queued answer; three clicks give the
    // three boxes counted at the end.
    h.messages.answers = {MsgAnswer::Yes};
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->isChecked());
    QVERIFY(port->isEnabled());

    h.messages.answers = {MsgAnswer::No};
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(!edit->isChecked());
    QVERIFY(!port->isEnabled());

    h.messages.answers = {MsgAnswer::No}; // editing refused: the latch springs back
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(!edit->isChecked());
    QVERIFY(!port->isEnabled());
    QCOMPARE(h.messages.shown.size(), 3);
}

void TestSigninWindows::codeCloseAndEscapeDoNotEndTheProgram()
{
    SessionHarness h;
    FMPassWindow window(h.api);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Escape leaves the sign-in window open.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());

    // Closing from code succeeds without ending the program, as endCount shows.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(h.program.endCount, 0);
}

void TestSigninWindows::listShowsTwoColumnsAndIgnoresOtherButtons()
{
    QTreeWidget tree;
    tree.setColumnCount(2);
    korvex::QtListBox list(&tree);
    QSignalSpy pressed(&list, &korvex::QtListBox::mouseDown);
    QSignalSpy clicked(&list, &korvex::QtListBox::clicked);
    // Rows are given as "Nr;Name" and split into the two columns; a row without ';' fills only
    // column 0, and rowText returns either form unchanged.
    list.addRow(u"3;Kasse 3"_s);
    list.addRow(u"7"_s);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(tree.topLevelItem(0)->text(0), u"3"_s);
    QCOMPARE(tree.topLevelItem(0)->text(1), u"Kasse 3"_s);
    QCOMPARE(list.rowText(0), u"3;Kasse 3"_s);
    QCOMPARE(list.rowText(1), u"7"_s);

    const QPoint second = tree.visualItemRect(tree.topLevelItem(1)).center();
    // A right click reports mouseDown with 2 but selects nothing; the left click then reports 1
    // and selects, which is the order checked below.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, second);
    QVERIFY(!list.isRowSelected(1));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, second);
    QVERIFY(list.isRowSelected(1));
    // QTRY_COMPARE waits because clicked may arrive after the mouse event has been handled.
    QTRY_COMPARE(clicked.size(), 1);
    QCOMPARE(pressed.size(), 2);
    QCOMPARE(pressed[0][0].toInt(), 2);
    QCOMPARE(pressed[1][0].toInt(), 1);

    // Moving the selection with a key also emits clicked, raising the count to 2.
    QTest::keyClick(&tree, Qt::Key_Up);
    QVERIFY(list.isRowSelected(0));
    QTRY_COMPARE(clicked.size(), 2);

    list.clear();
    QCOMPARE(list.rowCount(), 0);
}

void TestSigninWindows::textBoxFocusAndColours()
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    korvex::QtTextBox box(edit);
    // setFocus reports failure while the widget is not shown.
    QVERIFY(!box.setFocus()); // not shown yet

    // The value is kept as given for backColor, while the box takes the application palette's
    // Button colour as its base.
    box.setBackColor(0x8000000F);
    QCOMPARE(box.backColor(), 0x8000000Fu);
    QCOMPARE(edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    box.setBackColor(0x000000FF); // red, as 0x00BBGGRR
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 0, 0));

    QSignalSpy gotFocus(&box, &korvex::QtTextBox::gotFocus);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus needs an active window, so activation is awaited before setFocus, which then succeeds
    // and emits gotFocus once.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(box.setFocus());
    QTRY_COMPARE(gotFocus.size(), 1);
}

// While the client waits for a silent server, the program's progress window names the
// server and the attempt; Escape, like its "Abbrechen", ends the series.
void TestSigninWindows::connectingShowsProgressAndEscapeCancels()
{
    // Port 0 lets the system pick a free port, read back with serverPort.
    QTcpServer silent; // the kernel accepts, nobody answers
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Timeouts of 30000 ms keep the first attempt waiting long enough for the progress window to
    // appear.
    SessionHarness h([] { return std::make_unique<korvex::TcpDbFactory>(korvex::TcpTimeouts{30000, 30000}); });
    korvex::QtProgressDialog progress;
    h.api.setConnectProgress(&progress);
    // Only the port is set; the expected texts show the harness's host is 127.0.0.1.
    h.session.ServerPort = QString::number(silent.serverPort());

    QString shown;
    bool escaped = false;
    QElapsedTimer waited;
    waited.start();
    QTimer watch;
    // Polls every 50 ms while Connect blocks in its own loop.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (dialog && waited.elapsed() > 10000)
                dialog->cancel(); // never shown or never active: fail now, not after the series' minutes
            // The keys go to the active window, as the user's would.
            if (dialog && dialog->isVisible() && dialog->isActiveWindow() && shown.isEmpty()) {
                shown = dialog->labelText();
                QTest::keyClick(dialog, Qt::Key_Escape);
                // Read before the extra cancel, so it records whether Escape alone cancelled.
                escaped = dialog->wasCanceled();
                dialog->cancel(); // should Escape fail, the series must not run its minutes
            }
        }
    });
    watch.start(50);
    QString error;
    try {
        // Cancelling makes Connect throw a KorvexError, whose description is kept for the check
        // below.
        h.api.Connect(false);
    } catch (const korvex::KorvexError& e) {
        error = e.description();
    }
    // The label names host, port and the first of three attempts.
    QCOMPARE(shown, u"Verbindung zu 127.0.0.1:%1 … Versuch 1 von 3"_s.arg(silent.serverPort()));
    QVERIFY(escaped);
    QCOMPARE(error, u"Verbindungsaufbau zu 127.0.0.1:%1 abgebrochen"_s.arg(silent.serverPort()));
    // The cancellation is reported only through the exception; no message box was shown.
    QVERIFY(h.messages.shown.isEmpty());
}

QTEST_MAIN(TestSigninWindows)
#include "tst_signinwindows.moc"
