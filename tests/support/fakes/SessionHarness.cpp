#include "SessionHarness.h"

namespace korvex::test {

SessionHarness::SessionHarness(DbFactoryMaker makeFactory)
    : api(session,
          cacheapi::Platform{makeFactory ? std::move(makeFactory) : db.maker(), settings, trace.log(), messages, pointer, events, clock, program,
                             [this] {
                                 ++commandLineReads;
                                 return commandLine;
                             }})
{
    api.setDialogs(&signIn, &server);
    signIn.onExit = [this] { api.EndProgram(); };
    db.onQuery = [this](const QString& className, const QString& query,
                        const QVariantList& params) -> std::optional<QList<QVariantList>> {
        if (className != QLatin1String("KX.ParPersEdv") || query != QLatin1String("UserViaPasswort"))
            return std::nullopt;
        const QString password = params.value(0).toString();
        if (!m_userByPassword.contains(password))
            return QList<QVariantList>{};
        return QList<QVariantList>{{password, m_userByPassword.value(password)}};
    };
}

void SessionHarness::addUser(const QString& code, const QString& password, const QString& aktiv)
{
    const QString number = QLatin1Char('9') + code;
    db.addObject(QStringLiteral("KX.ParPersEdv"), QLatin1String("1||") + code,
                 {{QStringLiteral("passwort"), password},
                  {QStringLiteral("Aktiv"), aktiv},
                  {QStringLiteral("PNAME"), QLatin1String("Name ") + code},
                  {QStringLiteral("PNR"), number},
                  {QStringLiteral("ABTNR"), QStringLiteral("10")},
                  {QStringLiteral("DW"), QStringLiteral("21")},
                  {QStringLiteral("BERGRP"), QStringLiteral("3")}});
    db.addObject(QStringLiteral("KX.ParPersAbt"), QStringLiteral("1||10"),
                 {{QStringLiteral("abtbez"), QStringLiteral("Einkauf")},
                  {QStringLiteral("ABTNR"), QStringLiteral("10")},
                  {QStringLiteral("HAbtNr"), QStringLiteral("1")}});
    db.addObject(QStringLiteral("KX.PersBasis"), QLatin1String("1||") + number,
                 {{QStringLiteral("Fax"), QStringLiteral("0711 4711")},
                  {QStringLiteral("email"), code.toLower() + QLatin1String("@example.com")}});
    m_userByPassword.insert(password, code);
}

} // namespace korvex::test
