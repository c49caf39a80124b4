/*
 * Builds the cacheapi under test from the harness's fakes and lets tests seed the fake database
 * with a user's records. The constructor passes every fake into the Platform, registers both
 * dialogs and the progress display, and ties the sign-in dialog's exit to EndProgram. addUser
 * writes three linked objects and one password entry into `db`. Members are initialised in
 * declaration order, and `api` comes last, so every fake it refers to already exists.
 */
#include "SessionHarness.h"

namespace korvex::test {

SessionHarness::SessionHarness(DbFactoryMaker makeFactory)
    : api(session,
          cacheapi::Platform{makeFactory ? std::move(makeFactory) : db.maker(), settings, trace.log(), messages, pointer, events, clock, program,
                             [this] {
                                 // Counts each read and returns `commandLine` as it is at call
                                 // time, so a test may set it after construction.
                                 ++commandLineReads;
                                 return commandLine;
                             }})
{
    api.setDialogs(&signIn, &server);
    api.setConnectProgress(&connectProgress);
    signIn.onExit = [this] { api.EndProgram(); };
}

void SessionHarness::addUser(const QString& code, const QString& password, const QString& aktiv)
{
    // For code "ABC" the personnel number is "9ABC", which also keys the base record "1||9ABC".
    const QString number = QLatin1Char('9') + code;
    db.addObject(QStringLiteral("KX.ParPersEdv"), QLatin1String("1||") + code,
                 {{QStringLiteral("passwort"), password},
                  {QStringLiteral("Aktiv"), aktiv},
                  {QStringLiteral("PNAME"), QLatin1String("Name ") + code},
                  {QStringLiteral("PNR"), number},
                  {QStringLiteral("ABTNR"), QStringLiteral("10")},
                  {QStringLiteral("DW"), QStringLiteral("21")},
                  {QStringLiteral("BERGRP"), QStringLiteral("3")}});
    // Every user points to the same department record "1||10", which matches ABTNR "10" above.
    db.addObject(QStringLiteral("KX.ParPersAbt"), QStringLiteral("1||10"),
                 {{QStringLiteral("abtbez"), QStringLiteral("Einkauf")},
                  {QStringLiteral("ABTNR"), QStringLiteral("10")},
                  {QStringLiteral("HAbtNr"), QStringLiteral("1")}});
    db.addObject(QStringLiteral("KX.PersBasis"), QLatin1String("1||") + number,
                 {{QStringLiteral("Fax"), QStringLiteral("0711 4711")},
                  {QStringLiteral("email"), code.toLower() + QLatin1String("@example.com")}});
    db.usersByPassword.insert(password, code);
}

} // namespace korvex::test
