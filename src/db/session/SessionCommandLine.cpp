/*
 * Recognises two command-line forms: a blank-separated start line carrying connection data, user
 * and password, and a login=Section line naming the settings profile.
 */
#include "SessionCommandLine.h"

#include "db/core/TextUtil.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// A number as the users write one: optional blanks and sign, digits, a point, an exponent.
bool isNumeric(const QString& text)
{
    bool ok = false;
    // The C locale fixes the point as decimal separator whatever the user's locale; trimming
    // allows surrounding blanks.
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

} // namespace

std::optional<SessionCommandLine> SessionCommandLine::parse(const QString& commandLine)
{
    const QString blank = u" "_s;
    auto field = [&](int index, const QString& fallback = {}) { return FieldOf(commandLine, blank, index, fallback); };

    const QString user = field(3);
    // Example: "1 0 ABC pw" passes; "1 0 123 pw" fails as the user code is numeric, and "A 0 ABC"
    // fails at field 1.
    if (!isNumeric(field(1)) || user.size() > 3 || isNumeric(user))
        return std::nullopt;

    SessionCommandLine result;
    const ConnectionData defaults;
    ConnectionData& connection = result.connection;
    connection.firma = field(1, defaults.firma);
    connection.filiale = field(2, defaults.filiale);
    result.userCode = user;
    result.password = field(4);
    connection.serverAddress = field(5, defaults.serverAddress);
    connection.serverPort = field(6, defaults.serverPort);
    connection.nameSpace = field(7, defaults.nameSpace);
    connection.wj = field(8);
    result.ninthField = field(9);
    return result;
}

std::optional<QString> SessionCommandLine::loginProfile(const QString& commandLine)
{
    const QString equals = u"="_s;
    // Only a first field of exactly login, compared case-sensitively, qualifies.
    if (FieldOf(commandLine, equals, 1) != u"login"_s)
        return std::nullopt;
    return FieldOf(commandLine, equals, 2);
}

} // namespace korvex
