// The sign-in dialog, the server list, the three search dialogs, the about box, the print
// preview and the message boxes, walked as a user without a mouse meets them
// (AccessibilityWalk), in the language the locale chooses: CTest runs this test once with
// LANG=de_DE.UTF-8 and once with LANG=en_US.UTF-8 (tst_windowaccess_en). In German every
// window shows exactly its German texts, in English exactly their translations, so a text
// the translation misses shows up as a German text in the English run. The search dialogs
// run against a real korvexd with the demo data.
//
// With KORVEX_SCREENSHOTS naming a folder, the sign-in and search dialogs are saved there as
// PNG files named after the window and the language ("article-search-en.png"); run on a
// real display (QT_QPA_PLATFORM=xcb under xvfb-run) for the desktop's fonts.
#include "AccessibilityWalk.h"
#include "KorvexdProcess.h"
#include "ProgramLanguage.h"
#include "about/qt/frmAboutWindow.h"
#include "db/core/KorvexError.h"
#include "db/net/TcpDbFactory.h"
#include "fakes/FakeDialogWindow.h"
#include "fakes/FakeTextBox.h"
#include "fakes/SessionHarness.h"
#include "search/qt/FMArtsuWindow.h"
#include "search/qt/NrSuWindow.h"
#include "signin/qt/FMPassWindow.h"
#include "signin/qt/FMServerWindow.h"
#include "ui/qt/PrintPreviewDialog.h"
#include "ui/qt/QtMessageBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvex;
using korvex::test::AccessibilityWalk;
using korvex::test::FakeDialogWindow;
using korvex::test::FakeTextBox;
using korvex::test::KorvexdProcess;
using korvex::test::SessionHarness;

namespace {

using Language = ProgramLanguage::Language;

// What a window shows in German and in English.
struct Texts {
    QStringList german;
    QStringList english;
};

// Shows the window, gives it the focus and walks it.
QStringList walkProblems(QWidget& window)
{
    // Showing alone is not enough for the walk: key focus exists only once the window system has
    // activated the window, so the walk waits for that first.
    window.show();
    window.activateWindow();
    // If activation never arrives, the walk is skipped and the result is a single problem named
    // after the window's objectName, so check() fails with that line.
    if (!QTest::qWaitForWindowActive(&window))
        return {u"%1 does not become active"_s.arg(window.objectName())};
    return AccessibilityWalk(window).problems();
}

// Runs `work` on the message box once it is up, from the box's own event loop.
void whenMessageBox(std::function<void(QMessageBox&)> work)
{
    // Parented to qApp rather than to a local object, so the timer lives on while the caller is
    // blocked in the message box's nested event loop, which keeps delivering its timeouts.
    auto* timer = new QTimer(qApp);
    // Polls every 20 ms until the box appears.
    timer->setInterval(20);
    // The timer is the context object, so the lambda, with the moved-in work, can only run while
    // the timer exists.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Any other modal widget, or a box not yet visible, is ignored and the next tick tries
        // again.
        if (!box || !box->isVisible())
            return;
        // Stopped before work runs, so work runs exactly once even if it spins the event loop
        // itself.
        timer->stop();
        // Deleted later, because the timer is still emitting the timeout whose slot this is.
        timer->deleteLater();
        box->activateWindow();
        (void)QTest::qWaitForWindowActive(box, 2000);
        // Work is expected to click a button, which ends the box and lets the caller's show() or
        // choose() return.
        work(*box);
    });
    timer->start();
}

// The window as a PNG in the KORVEX_SCREENSHOTS folder, if one is named.
void screenshot(QWidget& window, const QString& name, Language language)
{
    // Unset or empty means no screenshots are taken, and the helper returns at once.
    const QString folder = qEnvironmentVariable("KORVEX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // For example, name "sign-in" in the English run gives "<folder>/sign-in-en.png".
    const QString suffix = language == Language::English ? u"-en.png"_s : u"-de.png"_s;
    // A failing QVERIFY here returns only from this helper; the calling test records the failure
    // and goes on.
    QVERIFY(window.grab().save(folder + u'/' + name + suffix));
}

// Searches for `text` in a search dialog, for a screenshot with hits in it.
void searchFor(QWidget& dialog, const QString& listName, const QString& text)
{
    // The search field and the hit list are looked up by object name; only the list's name differs
    // between the three search dialogs.
    auto* field = dialog.findChild<QLineEdit*>(u"SKBEZ"_s);
    auto* list = dialog.findChild<QAbstractItemView*>(listName);
    field->setFocus();
    // Typed as key events, as a user would type them, so the dialog's own key handling runs.
    QTest::keyClicks(field, text);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"BUSuch"_s), Qt::LeftButton);
    // The hits come from korvexd, so the helper waits up to 20 seconds for the list model to get
    // its first row.
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 20000);
}

// Three rows under a header line and two column captions; the cell function gives 100000 plus the
// row in column 0 and "Kohle <row>" elsewhere. Row 2, for instance, reads "100002" and "Kohle 2".
// The preview test expects all three rows on one page.
PrintTable smallTable()
{
    return {u"KORVEX   Artikelfilter      GRILLSAISON                 Datum: 05.03.26 14:07:09"_s,
            {u"Code"_s, u"Bezeichnung"_s},
            3,
            [](int row, int column) { return column == 0 ? QString::number(100000 + row) : u"Kohle %1"_s.arg(row); }};
}

} // namespace

// Qt Test runs initTestCase once, then the other slots in declaration order, and each _data slot
// feeds the rows of the slot of the same name. Only the three search tests use the shared korvexd
// session; the others build their own unconnected SessionHarness.
class TestWindowAccess final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInDialog();
    void serverList();
    void serverListMenuOpensFromTheKeyboard_data();
    void serverListMenuOpensFromTheKeyboard();
    void articleSearch();
    void customerSearch();
    void supplierSearch();
    void aboutBox();
    void printPreview();
    void messageBoxIsReadWithItsText();
    void questionButtonsHaveUniqueMnemonics();
    void messagesSpeakTheLanguage_data();
    void messagesSpeakTheLanguage();

private:
    // Walks the window and compares its texts with those of the chosen language.
    void check(QWidget& window, const Texts& texts);
    // The texts of the running language, sorted, so the tables in the tests may list them in any
    // order.
    QStringList expected(const Texts& texts) const;

    // Decided once from the locale and read by every comparison that picks German or English.
    std::unique_ptr<ProgramLanguage> m_language;
    // The real server that the search dialogs query; it is stopped in cleanupTestCase.
    std::unique_ptr<KorvexdProcess> m_server;
    // The session signed on to that server; m_su is built on its api.
    std::unique_ptr<SessionHarness> m_h;
    // Shared by the article, customer and supplier search tests.
    std::unique_ptr<KorvexSu> m_su;
};

void TestWindowAccess::initTestCase()
{
    // The same choice the program makes at its start, from this process's locale.
    m_language = std::make_unique<ProgramLanguage>();
    // Any LANG starting with "en" counts as English and every other value as German, so
    // LANG=de_DE.UTF-8 must make ProgramLanguage choose German.
    const bool english = qEnvironmentVariable("LANG").startsWith(u"en"_s);
    QCOMPARE(m_language->language(), english ? Language::English : Language::German);

    m_server = std::make_unique<KorvexdProcess>();
    // If korvexd did not start, the whole test case stops here with the server's error text.
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    // The factory makes the session talk to korvexd over TCP instead of to a fake database.
    m_h = std::make_unique<SessionHarness>([] { return std::make_unique<TcpDbFactory>(); });
    // The command line is the one the session signs on with, here followed by the started server's
    // host and port.
    m_h->commandLine = u"1 0 DEM demo %1 %2 KORVEX"_s.arg(m_server->host()).arg(m_server->port());
    // KorvexSu is built only after a successful sign-on, from the signed-on api.
    QVERIFY(m_h->api.SignOn());
    m_su = std::make_unique<KorvexSu>(m_h->api);
}

void TestWindowAccess::cleanupTestCase()
{
    // Torn down in reverse order of building: m_su first, since it is built from the harness's
    // api, then the session, then the server it was connected to.
    m_su.reset();
    m_h.reset();
    // The server is null when initTestCase failed before starting it; a failed stop prints the
    // server's log.
    if (m_server)
        QVERIFY2(m_server->stop(), qPrintable(m_server->log()));
    m_language.reset();
}

QStringList TestWindowAccess::expected(const Texts& texts) const
{
    // The language's list is copied and then sorted; the walk's texts are compared against it
    // unchanged.
    QStringList sorted = m_language->language() == Language::English ? texts.english : texts.german;
    sorted.sort();
    return sorted;
}

void TestWindowAccess::check(QWidget& window, const Texts& texts)
{
    // The accessibility problems are checked first: texts are compared only for a window that
    // passes the walk.
    const QStringList problems = walkProblems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // A second walk collects what the window shows to a screen reader.
    const QStringList shown = AccessibilityWalk(window).texts();
    // On a mismatch both whole lists go to the log, joined by " | ", so a missing translation is
    // easy to spot next to QCOMPARE's own report.
    if (shown != expected(texts))
        qWarning().noquote() << "shown:" << shown.join(u" | "_s) << "\nexpected:" << expected(texts).join(u" | "_s);
    QCOMPARE(shown, expected(texts));
}

void TestWindowAccess::signInDialog()
{
    // An unsigned-on harness is enough, since the dialog only has to be shown.
    SessionHarness h;
    FMPassWindow window(h.api);
    check(window,
          {{u"KORVEX Benutzeranmeldung"_s, u"Korvex Passwort:"_s, u"Server"_s,
            u"Zeigt die Liste der Server und die Verbindungsdaten"_s, u"Anmelden"_s, u"Abbruch"_s,
            u"Beendet das Programm"_s},
           {u"KORVEX Sign-in"_s, u"Korvex password:"_s, u"Server"_s,
            u"Shows the list of servers and the connection data"_s, u"Sign in"_s, u"Cancel"_s, u"Ends the program"_s}});
    // The Tab key reaches the buttons first and the password box last, compared by object name.
    QCOMPARE(AccessibilityWalk(window).tabOrder(),
             (QStringList{u"BUSpeich"_s, u"BUAusst"_s, u"cmdServer"_s, u"BPASSWORT"_s}));
    // Taken after check(), so the window is already shown and active.
    screenshot(window, u"sign-in"_s, m_language->language());
    // The password box is read with its label.
    QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(u"BPASSWORT"_s))->text(QAccessible::Name),
             expected({{u"Korvex Passwort:"_s}, {u"Korvex password:"_s}}).constFirst());
}

void TestWindowAccess::serverList()
{
    SessionHarness h;
    FMServerWindow window(h.api);
    // The edit button unlocks the boxes: the walk then meets them as the user who edits does.
    window.findChild<QPushButton*>(u"BUEdit"_s)->setChecked(false);
    // Every line edit except BWJ is enabled; BWJ stays disabled.
    for (QWidget* box : window.findChildren<QLineEdit*>())
        box->setEnabled(box->objectName() != u"BWJ"_s);
    check(window,
          {{u"KORVEX Server"_s, u"Mögliche Server"_s, u"Nr"_s, u"Name"_s,
            u"Pfeiltasten wählen einen Server; die Kontextmenütaste (Umschalt+F10) speichert ihn als Standard"_s,
            u"ServerIP:"_s, u"Port:"_s, u"Firma:"_s, u"Filiale:"_s, u"Namespace:"_s, u"WJ:"_s, u"Wirtschaftsjahr"_s,
            u"Ändern"_s, u"Gibt die Verbindungsdaten zum Ändern frei; gedrückt speichert ein zweites Drücken sie"_s,
            u"Zurück"_s, u"Eintrag als Standard"_s},
           {u"KORVEX Server"_s, u"Available servers"_s, u"No."_s, u"Name"_s,
            u"The arrow keys pick a server; the context menu key (Shift+F10) saves it as the standard server"_s,
            u"Server IP:"_s, u"Port:"_s, u"Company:"_s, u"Branch:"_s, u"Namespace:"_s, u"Fiscal year:"_s,
            u"The fiscal year of the session"_s, u"Edit"_s,
            u"Unlocks the connection data for editing; pressed again, it saves them"_s, u"Back"_s,
            u"Set entry as standard"_s}});
}

void TestWindowAccess::serverListMenuOpensFromTheKeyboard_data()
{
    // True sends a keyboard context-menu event straight to the list; false presses Shift+F10,
    // which the window has to handle itself.
    QTest::addColumn<bool>("menuKey");
    // The platform turns the menu key into a context-menu event for the focused widget.
    QTest::newRow("menu key") << true;
    QTest::newRow("Shift+F10") << false;
}

void TestWindowAccess::serverListMenuOpensFromTheKeyboard()
{
    QFETCH(bool, menuKey);
    SessionHarness h;
    FMServerWindow window(h.api);
    // Shown and active, so the focus set below and the key click really reach the list.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* list = window.findChild<QTreeWidget*>(u"ctList"_s);
    // One item added and made current, so the menu has a server to act on; the tree takes
    // ownership of the new item.
    list->addTopLevelItem(new QTreeWidgetItem({u"3"_s, u"Filiale Nord"_s}));
    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    // The context menu is a child of the window, found by its object name.
    auto* menu = window.findChild<QMenu*>(u"HRechts"_s);
    bool opened = false;
    // If the menu opens, its event loop runs this after 50 ms: it records that the menu is visible
    // and closes it, so the keyboard step below returns. If the menu never opens, the QVERIFY
    // fails first, and since the menu is the context object, the callback is dropped with the
    // window and never writes to the gone local.
    QTimer::singleShot(50, menu, [menu, &opened] {
        opened = menu->isVisible();
        menu->close();
    });
    if (menuKey) {
        // Reason Keyboard with the list's top-left corner, as the platform sends it for the menu
        // key.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), list->mapToGlobal(QPoint(0, 0)));
        // Delivered synchronously, so the menu has opened and closed before the check.
        QApplication::sendEvent(list, &event);
    } else {
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    }
    QVERIFY(opened);
}

void TestWindowAccess::articleSearch()
{
    // Uses the session signed on to korvexd in initTestCase.
    FMArtsuWindow window(*m_su);
    // Loaded before the walk, so the texts checked are those of the loaded dialog.
    window.load();
    check(window, {{u"Suche nach Artikel"_s,
                    u"Kurzbezeichnung::"_s,
                    u"Enter startet die Suche"_s,
                    u"Aktiv:"_s,
                    u"Gelistet:"_s,
                    u"Lieferant:"_s,
                    u"Lieferantennummer; Pos1 öffnet die Lieferantensuche, Enter zeigt den Namen"_s,
                    u"Lieferant suchen (Pos1)"_s,
                    u"Lieferant suchen"_s,
                    u"Name des Lieferanten"_s,
                    u"Hauptgruppe:"_s,
                    u"Untergruppe:"_s,
                    u"Abteilung:"_s,
                    u"Code"_s,
                    u"Bezeichnung"_s,
                    u"Suchen"_s,
                    u"Treffer"_s,
                    u"Enter oder Doppelklick übernimmt den gewählten Artikel"_s,
                    u"Art.-Nr."_s,
                    u"Abt.-Nr."_s},
                   {u"Article search"_s,
                    u"Short name:"_s,
                    u"Enter starts the search"_s,
                    u"Active:"_s,
                    u"Listed:"_s,
                    u"Supplier:"_s,
                    u"Supplier number; Home opens the supplier search, Enter shows the name"_s,
                    u"Search for a supplier (Home)"_s,
                    u"Search for a supplier"_s,
                    u"Supplier's name"_s,
                    u"Main group:"_s,
                    u"Subgroup:"_s,
                    u"Department:"_s,
                    u"Code"_s,
                    u"Description"_s,
                    u"Search"_s,
                    u"Hits"_s,
                    u"Enter or a double click takes the chosen article"_s,
                    u"Art. no."_s,
                    u"Dept. no."_s}});
    // Searching only when screenshots are wanted keeps normal runs free of the demo data's hits.
    if (!qEnvironmentVariableIsEmpty("KORVEX_SCREENSHOTS")) {
        // "G" typed into the short-name field; ARTSULI must get at least one hit.
        searchFor(window, u"ARTSULI"_s, u"G"_s);
        screenshot(window, u"article-search"_s, m_language->language());
    }
}

void TestWindowAccess::customerSearch()
{
    FMKnrsuWindow window(*m_su);
    window.load();
    check(window,
          {{u"Suche nach Kunden"_s, u"Kurzbezeichnung::"_s, u"Mindestens ein Zeichen; \"Suchen\" startet die Suche"_s,
            u"K Gruppe:"_s, u"Kundengruppe"_s, u"Code"_s, u"Bezeichnung"_s, u"Suchen"_s, u"Treffer"_s,
            u"Enter oder Doppelklick übernimmt den gewählten Kunden"_s, u"KundenNr."_s, u"K Bezeichnung"_s, u"Name"_s,
            u"PLZ"_s, u"Straße"_s},
           {u"Customer search"_s, u"Short name:"_s, u"At least one character; \"Search\" starts the search"_s,
            u"Group:"_s, u"Customer group"_s, u"Code"_s, u"Description"_s, u"Search"_s, u"Hits"_s,
            u"Enter or a double click takes the chosen customer"_s, u"Customer no."_s, u"Short name"_s, u"Name"_s,
            u"Postcode"_s, u"Street"_s}});
    if (!qEnvironmentVariableIsEmpty("KORVEX_SCREENSHOTS")) {
        // Same search for the customer list, with "M".
        searchFor(window, u"KNRSULI"_s, u"M"_s);
        screenshot(window, u"customer-search"_s, m_language->language());
    }
}

void TestWindowAccess::supplierSearch()
{
    FMLnrsuWindow window(*m_su);
    window.load();
    check(window,
          {{u"Suche nach Lieferant"_s, u"Kurzbezeichnung:"_s, u"Mindestens ein Zeichen; \"Suchen\" startet die Suche"_s,
            u"SAKonto:"_s, u"Sammelkontenart des Lieferanten"_s, u"Code"_s, u"Bezeichnung"_s, u"Suchen"_s, u"Treffer"_s,
            u"Enter oder Doppelklick übernimmt den gewählten Lieferanten"_s, u"Lieferant.Nr."_s, u"K Bezeichnung"_s,
            u"Name"_s, u"PLZ"_s, u"Straße"_s},
           {u"Supplier search"_s, u"Short name:"_s, u"At least one character; \"Search\" starts the search"_s,
            u"Account:"_s, u"Kind of the supplier's collective account"_s, u"Code"_s, u"Description"_s, u"Search"_s,
            u"Hits"_s, u"Enter or a double click takes the chosen supplier"_s, u"Supplier no."_s, u"Short name"_s,
            u"Name"_s, u"Postcode"_s, u"Street"_s}});
    if (!qEnvironmentVariableIsEmpty("KORVEX_SCREENSHOTS")) {
        // Same search for the supplier list, with "G".
        searchFor(window, u"LNRSULI"_s, u"G"_s);
        screenshot(window, u"supplier-search"_s, m_language->language());
    }
}

void TestWindowAccess::aboutBox()
{
    SessionHarness h;
    frmAboutWindow window(h.api, u"KORVEX Listora"_s);
    // Form_Load fills the window's texts before the walk.
    window.logic().Form_Load();
    // The contact, web address and mail come from the window's constants and are the same in both
    // languages; the mail is expected with a "mailto:" prefix.
    const QString contact = QString::fromUtf16(frmAboutWindow::ContactName);
    const QString web = QString::fromUtf16(frmAboutWindow::WebAddress);
    const QString mail = u"mailto:"_s + QString::fromUtf16(frmAboutWindow::ContactMail);
    check(window,
          {{u"Info zu KORVEX Listora"_s, u"Foto"_s, u"Produktname"_s, u"KORVEX Listora"_s, u"Rechte"_s,
            u"© 2026 Listora-Team. Alle Rechte vorbehalten."_s, u"Logo"_s, contact, mail,
            u"Schreibt eine E-Mail an die Hersteller"_s, web, u"Öffnet die Webseite der Hersteller im Browser"_s,
            u"OK"_s, u"Systeminfo..."_s, u"Startet das Programm mit den Informationen über dieses System"_s},
           {u"About KORVEX Listora"_s, u"Photo"_s, u"Product name"_s, u"KORVEX Listora"_s, u"Rights"_s,
            u"© 2026 Listora team. All rights reserved."_s, u"Logo"_s, contact, mail,
            u"Writes an e-mail to the makers"_s, web, u"Opens the makers' web site in the browser"_s, u"OK"_s,
            u"System info..."_s, u"Starts the program that shows information about this system"_s}});
}

void TestWindowAccess::printPreview()
{
    // Declared before the dialog, so the table outlives it.
    const PrintTable table = smallTable();
    PrintPreviewDialog window(table, nullptr);
    // "Seite 1 von 1" holds because the three rows of smallTable fit on one page.
    check(window,
          {{u"Druckvorschau - KORVEX Listora"_s, u"Seite"_s,
            u"Seite 1 von 1; Bild auf und Bild ab blättern, Pos1 und Ende springen"_s, u"Vorherige Seite"_s,
            u"Seite 1 von 1"_s, u"Nächste Seite"_s, u"Drucken ..."_s, u"Als PDF speichern ..."_s, u"Schließen"_s},
           {u"Print preview - KORVEX Listora"_s, u"Page"_s,
            u"Page 1 of 1; Page Up and Page Down turn the pages, Home and End jump"_s, u"Previous page"_s,
            u"Page 1 of 1"_s, u"Next page"_s, u"Print ..."_s, u"Save as PDF ..."_s, u"Close"_s}});
}

void TestWindowAccess::messageBoxIsReadWithItsText()
{
    // Filled from inside the box's event loop by whenMessageBox, before show() returns.
    QStringList problems;
    QString name;
    QString description;
    QStringList texts;
    whenMessageBox([&](QMessageBox& box) {
        problems = AccessibilityWalk(box).problems();
        texts = AccessibilityWalk(box).texts();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
        name = accessible->text(QAccessible::Name);
        description = accessible->text(QAccessible::Description);
        // Clicking No closes the box, so show() below returns MsgAnswer::No.
        box.button(QMessageBox::No)->click();
    });
    // The caller's text and title are passed through untranslated, so only Qt's Yes and No buttons
    // change with the language.
    const MsgAnswer answer
        = QtMessageBox().show(u"Änderungen erlauben?"_s, u"Anmeldung an Caché"_s, MsgButtons::YesNo, MsgIcon::None);
    QCOMPARE(answer, MsgAnswer::No);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // The title is read as the box's name and the message as its description.
    QCOMPARE(name, u"Anmeldung an Caché"_s);
    QCOMPARE(description, u"Änderungen erlauben?"_s);
    // Qt's own buttons in the chosen language, from Qt's translation.
    QCOMPARE(texts, expected({{u"Anmeldung an Caché"_s, u"Ja"_s, u"Nein"_s, u"Änderungen erlauben?"_s},
                              {u"Anmeldung an Caché"_s, u"No"_s, u"Yes"_s, u"Änderungen erlauben?"_s}}));
}

void TestWindowAccess::questionButtonsHaveUniqueMnemonics()
{
    QStringList problems;
    QStringList captions;
    // Runs while choose() is blocked in the box's event loop.
    whenMessageBox([&](QMessageBox& box) {
        problems = AccessibilityWalk(box).problems();
        for (QAbstractButton* button : box.buttons())
            captions.append(button->text());
        // Clicking the first button is only to end the box; which answer comes back is not
        // checked.
        box.buttons().constFirst()->click();
    });
    // The three captions are the caller's German ones in both languages.
    QtMessageBox().choose(u"Der Filter wurde inzwischen geändert."_s, u"KORVEX Listora"_s,
                          {u"Trotzdem speichern"_s, u"Neu laden"_s, u"Abbrechen"_s}, MsgIcon::Question);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    captions.sort();
    // Each caption gets "&" before its first letter, and A, N and T differ, so every button has
    // its own shortcut key.
    QCOMPARE(captions, (QStringList{u"&Abbrechen"_s, u"&Neu laden"_s, u"&Trotzdem speichern"_s}));
}

void TestWindowAccess::messagesSpeakTheLanguage_data()
{
    // Each row holds the step that makes a box appear on the harness's fake message box, followed
    // by that box's title and text in each language.
    QTest::addColumn<std::function<void(SessionHarness&)>>("show");
    QTest::addColumn<QString>("germanTitle");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("englishTitle");
    QTest::addColumn<QString>("english");

    // Error 5 with the operation's name; the text is expected with its CRLF line breaks and two
    // trailing CRLFs.
    QTest::newRow("error box") << std::function<void(SessionHarness&)>([](SessionHarness& h) {
        h.api.ShowServerError(u"FMServer.Form_Load"_s, KorvexError(5, u"kaputt"_s));
    }) << u"Caché Zugriffsfehler"_s
                               << u"Vorgang: FMServer.Form_Load.\r\n\r\nFehler: 5\r\nkaputt\r\n\r\n"_s
                               << u"Caché access error"_s
                               << u"Operation: FMServer.Form_Load.\r\n\r\nError: 5\r\nkaputt\r\n\r\n"_s;
    // The user exists, but the command line carries a wrong password; SignOn's result is ignored,
    // only the recorded box counts.
    QTest::newRow("wrong password") << std::function<void(SessionHarness&)>([](SessionHarness& h) {
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.commandLine = u"1 0 ABC falsch"_s;
        h.api.SignOn();
    }) << u"Anmeldung an Caché."_s << u"Passwort Falsch oder Benutzer nicht Aktiv."_s
                                    << u"Signing in to Caché."_s << u"Wrong password or user not active."_s;
    // The harness is not signed on, so the edit button refuses with a message.
    QTest::newRow("editing before signing in")
        << std::function<void(SessionHarness&)>([](SessionHarness& h) {
               FMServerWindow window(h.api);
               window.findChild<QPushButton*>(u"BUEdit"_s)->click();
           })
        << u"Anmeldung an Caché"_s
        << u"Bitte zuerst anmelden.\r\nVerbindungseinträge können erst nach der Anmeldung geändert werden "
           u"(Menü \"Login\" im Hauptfenster)."_s
        << u"Signing in to Caché"_s
        << u"Please sign in first.\r\nConnection entries can be changed only after signing in (menu "
           u"\"Login\" in the "
           u"main window)."_s;
    // Form_Activate is called with the flag set to true and must show the box.
    QTest::newRow("no standard server")
        << std::function<void(SessionHarness&)>([](SessionHarness& h) {
               FakeDialogWindow form;
               FakeTextBox password;
               FakeTextBox user;
               FMPass pass(h.api, {form, password, user}, h.server);
               pass.setKeinStandardserver(true);
               pass.Form_Activate();
           })
        << u"Standardserver?"_s
        << u"Es ist kein Standardserver festgelegt!\r\nBitte wählen Sie aus der Liste die Firma in der Sie "
           u"arbeiten "
           u"(linke Maustaste Click) und bestätigen Sie mit der rechten Maustaste (Eintrag als Standard) speichern."_s
        << u"Standard server?"_s
        << u"No standard server is set!\r\nPlease pick the company you work in from the list (left mouse "
           u"button or "
           u"the arrow keys) and save it with the right mouse button or the context menu key (\"Set entry as "
           u"standard\")."_s;
}

void TestWindowAccess::messagesSpeakTheLanguage()
{
    QFETCH(std::function<void(SessionHarness&)>, show);
    QFETCH(QString, germanTitle);
    QFETCH(QString, german);
    QFETCH(QString, englishTitle);
    QFETCH(QString, english);
    // A fresh harness per row, so only this row's boxes are recorded.
    SessionHarness h;
    show(h);
    const bool inEnglish = m_language->language() == Language::English;
    const QString title = inEnglish ? englishTitle : germanTitle;
    const QString text = inEnglish ? english : german;
    // The first recorded box with the expected title counts; other boxes may be recorded as well.
    const auto shown = std::find_if(h.messages.shown.cbegin(), h.messages.shown.cend(),
                                    [&](const auto& box) { return box.title == title; });
    // When no box has the title, the failure lists every recorded text.
    QVERIFY2(shown != h.messages.shown.cend(), qPrintable(h.messages.texts().join(u'\n')));
    // Compared exactly, CRLF line breaks included.
    QCOMPARE(shown->text, text);
}

// QTEST_MAIN builds the widget application that the windows and message boxes need.
QTEST_MAIN(TestWindowAccess)
#include "tst_windowaccess.moc"
