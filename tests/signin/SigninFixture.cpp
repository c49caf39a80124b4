/*
 * Builds the sign-in test fixture, in which one cacheapi serves the server dialog and the password
 * dialog, both running on fake controls. After construction the dialogs are linked to each other,
 * to the API and to the main window. The helpers seed connection entries, the stored standard
 * server, an edit click and a signed-on user.
 */
#include "SigninFixture.h"

namespace korvex::test {

// Members are built in declaration order, so api exists before server, and server before pass,
// which takes it. The command-line lambda reads h.commandLine at each call, so a test may change
// it after construction.
SigninFixture::SigninFixture()
    : api(h.session, cacheapi::Platform{h.db.maker(), settings, h.trace.log(), h.messages, h.pointer, h.events,
                                        h.clock, h.program, [this] { return h.commandLine; }})
    , server(api, FMServerControls{serverForm, ctList, BSERVERIP, BPORT, BFIRMA, BFIL, BNAMESPACE, BWJ, BUEdit,
                                   Lock, HRechts})
    , pass(api, FMPassControls{passForm, BPASSWORT, BUSER}, server)
{
    // The cross links are set only after all objects exist, since each refers to one built after
    // it.
    server.setSignInDialog(&pass);
    api.setDialogs(&pass, &server);
    pass.setMainWindow(&mainWindow);
}

void SigninFixture::addEntry(const QString& id, const QString& name, const QVariantMap& properties)
{
    // entryRows keeps every entry added so far, so each call rewrites the whole ConnStrg result
    // with all rows, not just the new one.
    h.db.addObject(QStringLiteral("KX.KassaSW"), id, properties);
    entryRows.append({id, name});
    h.db.setRows(QStringLiteral("KX.KassaSW"), QStringLiteral("ConnStrg"), entryRows);
}

void SigninFixture::storeStandardServer(const QString& serverAddress)
{
    const QString app = QStringLiteral("Cache Login");
    const QString section = QStringLiteral("Login");
    settings.stored.setValue(app, section, QStringLiteral("ServerObjekt"), QStringLiteral("1"));
    settings.stored.setValue(app, section, QStringLiteral("Server"), serverAddress);
}

void SigninFixture::clickEdit()
{
    // The handler sees the already flipped value, so two calls in a row first clear the latch and
    // then set it again.
    BUEdit.setValue(!BUEdit.value());
    server.BUEdit_Click();
}

void SigninFixture::signedOn(const QString& group)
{
    h.addUser(QStringLiteral("ABC"), QStringLiteral("geheim"));
    h.session.UserCode = QStringLiteral("ABC");
    h.session.EnteredPassword = QStringLiteral("geheim");
    // These are the session fields a finished sign-on would leave, set without going through one.
    h.session.identity.UserDisplay = QStringLiteral("ABC|Name ABC");
    h.session.identity.UserGroup = group;
}

QString SigninFixture::setting(const QString& key) const
{
    // Reads from the section named by the session's current LoginProfile, so it follows a profile
    // change made by the code under test.
    return settings.value(QStringLiteral("Cache Login"), h.session.LoginProfile, key);
}

} // namespace korvex::test
