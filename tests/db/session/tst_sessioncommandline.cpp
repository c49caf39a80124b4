/*
 * Tests how the session data is gathered before connecting. SessionCommandLine parses the
 * blank-separated command-line form and recognises the "login=" form; PrepareSession fills the
 * session and the server and sign-in dialogs from either form or from stored settings under the
 * "Cache Login" application; ReadLoginSettings reads one settings section; TakeOverDialogValues
 * copies the dialog boxes back into the session. The harness records every database action, so the
 * tests can check which paths reach the server and which stay local.
 */
#include "db/core/TextUtil.h"
#include "db/session/SessionCommandLine.h"
#include "fakes/SessionHarness.h"

#include <QTest>

using namespace korvex;
using namespace korvex::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString App = u"Cache Login"_s;
// Server command that reading the settings runs for WJ; the tests register it in the fake so the
// lookup returns a known value.
const QString WjCommand = u"S P0=$P(^FA(0),\"`\",2) W P0"_s;

// Writes a complete standard server entry into the given section; the password is stored
// scrambled, and reading it back must unscramble it.
void storeStandardServer(SessionHarness& h, const QString& section)
{
    h.settings.setValue(App, section, u"ServerObjekt"_s, u"3"_s);
    h.settings.setValue(App, section, u"Server"_s, u"10.1.2.3"_s);
    h.settings.setValue(App, section, u"Firma"_s, u"2"_s);
    h.settings.setValue(App, section, u"Filiale"_s, u"5"_s);
    h.settings.setValue(App, section, u"Port"_s, u"1999"_s);
    h.settings.setValue(App, section, u"Namespace"_s, u"TEST"_s);
    h.settings.setValue(App, section, u"Name"_s, u"ABC"_s);
    h.settings.setValue(App, section, u"Passwort"_s, ScrambleText(u"geheim"_s));
}

} // namespace

class SessionCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QStringList>("values"); // the nine values with their defaults

        // Defaults for the five optional fields: address, port, namespace, and an empty WJ and
        // ninth field.
        const QStringList defaults{u"127.0.0.1"_s, u"1973"_s, u"KORVEX"_s, u""_s, u""_s};
        QTest::newRow("four fields") << u"1 0 ABC geheim"_s << true
                                     << QStringList{u"1"_s, u"0"_s, u"ABC"_s, u"geheim"_s} + defaults;
        QTest::newRow("all nine fields")
            << u"2 3 AB pw 10.0.0.5 1972 TEST 2026 neun"_s << true
            << QStringList{u"2"_s, u"3"_s, u"AB"_s, u"pw"_s, u"10.0.0.5"_s, u"1972"_s, u"TEST"_s, u"2026"_s, u"neun"_s};
        // Two blanks in a row leave the branch empty, and an empty branch becomes "0".
        QTest::newRow("empty branch field takes its default")
            << u"1  ABC pw"_s << true << QStringList{u"1"_s, u"0"_s, u"ABC"_s, u"pw"_s} + defaults;
        QTest::newRow("a tenth field is ignored")
            << u"1 0 ABC pw h p n w 9 zehn"_s << true
            << QStringList{u"1"_s, u"0"_s, u"ABC"_s, u"pw"_s, u"h"_s, u"p"_s, u"n"_s, u"w"_s, u"9"_s};
        // Two- and three-character user codes are accepted, four characters or a numeric code are
        // rejected, and the company must be numeric.
        QTest::newRow("user of four characters") << u"1 0 ABCD geheim"_s << false << QStringList{};
        QTest::newRow("numeric user") << u"1 0 123 geheim"_s << false << QStringList{};
        QTest::newRow("numeric user with a point") << u"1 0 1.5 geheim"_s << false << QStringList{};
        QTest::newRow("company not numeric") << u"X 0 ABC geheim"_s << false << QStringList{};
        // The login form is not the blank-separated form, so parse yields nothing; loginProfile
        // handles it instead.
        QTest::newRow("login form") << u"login=Shop2"_s << false << QStringList{};
        QTest::newRow("empty line") << u""_s << false << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, line);
        QFETCH(bool, used);
        QFETCH(QStringList, values);

        const std::optional<SessionCommandLine> parsed = SessionCommandLine::parse(line);
        QCOMPARE(parsed.has_value(), used);
        if (!parsed)
            return;
        const QStringList got{parsed->firma, parsed->filiale, parsed->userCode, parsed->password,
                              parsed->serverAddress, parsed->serverPort, parsed->nameSpace, parsed->wj,
                              parsed->ninthField};
        QCOMPARE(got, values);
    }

    void loginProfile_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isLoginForm");
        QTest::addColumn<QString>("profile");
        QTest::newRow("profile") << u"login=Shop2"_s << true << u"Shop2"_s;
        // "login=" with no name still counts as the login form, with an empty profile.
        QTest::newRow("no profile name") << u"login="_s << true << u""_s;
        // The "login=" prefix is matched case-sensitively.
        QTest::newRow("upper case is another word") << u"LOGIN=Shop2"_s << false << u""_s;
        QTest::newRow("blank-separated form") << u"1 0 ABC pw"_s << false << u""_s;
    }
    void loginProfile()
    {
        QFETCH(QString, line);
        QFETCH(bool, isLoginForm);
        QFETCH(QString, profile);
        const std::optional<QString> got = SessionCommandLine::loginProfile(line);
        QCOMPARE(got.has_value(), isLoginForm);
        if (got)
            QCOMPARE(*got, profile);
    }

    // The blank-separated form fills session and dialogs and touches neither the stored
    // settings nor the server.
    void prepareFromCommandLine()
    {
        SessionHarness h;
        h.commandLine = u"1 0 ABC geheim"_s;
        h.server.serverIp.setText(u"old"_s);
        h.api.PrepareSession();

        QCOMPARE(h.session.Firma, u"1"_s);
        QCOMPARE(h.session.Filiale, u"0"_s);
        QCOMPARE(h.session.UserCode, u"ABC"_s);
        QCOMPARE(h.session.EnteredPassword, u"geheim"_s);
        // The connection string is built as "cn_iptcp:address[port]:namespace" from the defaults,
        // since the line gave no server fields.
        QCOMPARE(h.session.ConnectionString(), u"cn_iptcp:127.0.0.1[1973]:KORVEX"_s);
        // The command line is cleared once it has been consumed.
        QVERIFY(h.session.CommandLine.isEmpty());
        QCOMPARE(h.server.serverIp.text(), u"127.0.0.1"_s);
        QCOMPARE(h.server.firma.text(), u"1"_s);
        QCOMPARE(h.server.wj.text(), u""_s);
        QCOMPARE(h.signIn.user.text(), u"ABC"_s);
        QCOMPARE(h.signIn.showCount, 0);
        // The database log stays empty: this path never connects.
        QVERIFY2(h.db.log.isEmpty(), qPrintable(h.db.log.join(u'\n')));
        QCOMPARE(h.trace.entries(u"cacheapi.PrepareSession"_s), (QStringList{u"Start;;0"_s, u"Ende;;0"_s}));
    }

    void prepareFromLoginProfile()
    {
        SessionHarness h;
        storeStandardServer(h, u"Shop2"_s);
        h.addUser(u"ABC"_s, u"geheim"_s);
        // The WJ value comes from the server, not from the settings section.
        h.db.xecute.insert(WjCommand, u"2026"_s);
        h.commandLine = u"login=Shop2"_s;
        h.api.PrepareSession();

        QCOMPARE(h.session.LoginProfile, u"Shop2"_s);
        QVERIFY(h.session.CommandLine.isEmpty());
        QCOMPARE(h.session.ConnectionString(), u"cn_iptcp:10.1.2.3[1999]:TEST"_s);
        QCOMPARE(h.session.Firma, u"2"_s);
        QCOMPARE(h.session.Filiale, u"5"_s);
        QCOMPARE(h.session.WJ, u"2026"_s);
        QCOMPARE(h.session.ServerObjekt, u"3"_s);
        QCOMPARE(h.session.EnteredPassword, u"geheim"_s);
        QCOMPARE(h.session.UserCode, u"ABC"_s);
        QCOMPARE(h.signIn.showCount, 0); // everything known: no dialog
        QVERIFY(!h.signIn.keinStandardserver);
        // The profile's stored server is used for exactly one connect.
        QCOMPARE(h.db.lines(u"connect "_s), QStringList{u"connect cn_iptcp:10.1.2.3[1999]:TEST"_s});
    }

    // The settings path: the boxes receive the stored data, the password is unscrambled
    // and the user is the one that password belongs to.
    void storedSettingsFillTheDialogs()
    {
        SessionHarness h;
        storeStandardServer(h, u"Login"_s);
        h.settings.setValue(App, u"Login"_s, u"Name"_s, u"XYZ"_s); // the password decides
        // addUser lets the fake resolve the user from the password, which is why the stored "XYZ"
        // loses.
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.db.xecute.insert(WjCommand, u"2026"_s);
        h.api.ReadLoginSettings(false);

        QCOMPARE(h.session.EnteredPassword, u"geheim"_s);
        QCOMPARE(h.session.UserCode, u"ABC"_s);
        QCOMPARE(h.signIn.password.text(), u"geheim"_s);
        QCOMPARE(h.signIn.user.text(), u"ABC"_s);
        const QStringList boxes{h.server.firma.text(), h.server.filiale.text(), h.server.serverIp.text(),
                                h.server.port.text(), h.server.nameSpace.text(), h.server.wj.text()};
        QCOMPARE(boxes, (QStringList{u"2"_s, u"5"_s, u"10.1.2.3"_s, u"1999"_s, u"TEST"_s, u"2026"_s}));
        // The WJ command runs on the server once while the settings are read.
        QCOMPARE(h.db.lines(u"call KX.Windows.Xecute(S P0"_s).size(), 1);
    }

    void skipUserKeepsUserAndPassword()
    {
        SessionHarness h;
        storeStandardServer(h, u"Login"_s);
        h.session.UserCode = u"QQQ"_s;
        h.session.EnteredPassword = u"typed"_s;
        // With true the user code and password already in the session are kept, while the server
        // data is still read from the section.
        h.api.ReadLoginSettings(true);
        QCOMPARE(h.session.UserCode, u"QQQ"_s);
        QCOMPARE(h.session.EnteredPassword, u"typed"_s);
        QCOMPARE(h.session.Firma, u"2"_s);
    }

    void defaultsWithoutStoredSettings()
    {
        SessionHarness h;
        h.api.ReadLoginSettings(false);
        // Without a stored section the dialog is flagged as having no standard server and the
        // session falls back to the default server, company and branch.
        QVERIFY(h.signIn.keinStandardserver);
        QCOMPARE(h.session.ConnectionString(), u"cn_iptcp:127.0.0.1[1973]:KORVEX"_s);
        QCOMPARE(h.session.Firma, u"1"_s);
        QCOMPARE(h.session.Filiale, u"0"_s);
        QCOMPARE(h.session.UserCode, u""_s);
    }

    // Any of these makes PrepareSession ask in the sign-in dialog; what the user types
    // there is taken over.
    void signInDialogShown_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("no standard server") << u"ServerObjekt"_s;
        QTest::newRow("no stored password") << u"Passwort"_s;
        QTest::newRow("stored password skipped") << u"skip"_s;
        QTest::newRow("last sign-on failed") << u"failed"_s;
    }
    void signInDialogShown()
    {
        QFETCH(QString, missing);
        SessionHarness h;
        storeStandardServer(h, u"Login"_s);
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.addUser(u"DEF"_s, u"anders"_s);
        // Each row takes away one precondition, either by blanking one stored setting or by
        // setting a session flag.
        if (missing == u"skip"_s)
            h.session.SkipStoredPassword = true;
        else if (missing == u"failed"_s)
            h.session.SignOnFailed = true;
        else
            h.settings.setValue(App, u"Login"_s, missing, u""_s);
        // Runs while the sign-in dialog is shown and stands in for the user typing: "anders" is
        // DEF's password, and a new server address is entered.
        h.signIn.onShowModal = [&h] {
            h.signIn.password.setText(u"anders"_s);
            h.server.serverIp.setText(u"10.9.9.9"_s);
        };
        h.api.PrepareSession();

        QCOMPARE(h.signIn.showCount, 1);
        QCOMPARE(h.session.EnteredPassword, u"anders"_s);
        QCOMPARE(h.session.UserCode, u"DEF"_s);
        QCOMPARE(h.session.ServerAddress, u"10.9.9.9"_s);
        // The address comes from the dialog, while port and namespace stay those of the stored
        // section.
        QCOMPARE(h.session.ConnectionString(), u"cn_iptcp:10.9.9.9[1999]:TEST"_s);
    }

    void takeOverDialogValues_data()
    {
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("serverObjekt");
        // 255 means nothing picked and keeps the existing "3"; 0 is a real pick.
        QTest::newRow("nothing picked") << 255 << u"3"_s;
        QTest::newRow("entry 7 picked") << 7 << u"7"_s;
        QTest::newRow("entry 0 picked") << 0 << u"0"_s;
    }
    void takeOverDialogValues()
    {
        QFETCH(int, picked);
        QFETCH(QString, serverObjekt);
        SessionHarness h;
        h.addUser(u"ABC"_s, u"geheim"_s);
        h.session.ServerObjekt = u"3"_s;
        h.server.serverObjektId = picked;
        h.server.firma.setText(u"4"_s);
        h.server.filiale.setText(u"2"_s);
        h.server.port.setText(u"2000"_s);
        h.server.nameSpace.setText(u"NS"_s);
        h.server.wj.setText(u"2025"_s);
        h.signIn.password.setText(u"geheim"_s);
        h.api.TakeOverDialogValues();

        QCOMPARE(h.session.ServerObjekt, serverObjekt);
        QCOMPARE(h.session.Firma, u"4"_s);
        QCOMPARE(h.session.Filiale, u"2"_s);
        QCOMPARE(h.session.WJ, u"2025"_s);
        QCOMPARE(h.session.EnteredPassword, u"geheim"_s);
        QCOMPARE(h.session.UserCode, u"ABC"_s);
        QCOMPARE(h.session.ConnectionString(), u"cn_iptcp:127.0.0.1[2000]:NS"_s);
        // Exactly one user lookup by password, made with the company just taken from the box (4),
        // not an older one.
        QCOMPARE(h.db.lines(u"userbypassword "_s), QStringList{u"userbypassword 4 geheim"_s});
    }
};

QTEST_GUILESS_MAIN(SessionCommandLineTest)
#include "tst_sessioncommandline.moc"
