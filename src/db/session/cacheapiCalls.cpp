/*
 * Runs single server command lines on a KX.Windows object inside a database access bracket and
 * shows server errors in a message box. ServerCall and ServerCallSplit both go through
 * xecuteTrapped, which catches KorvexError, shows it with an operation text naming the caller and
 * the command, and returns nothing; the callers then work on an empty output.
 */
#include "cacheapi.h"

#include "ScopedDbAccess.h"
#include "ServerOutputSplit.h"
#include "db/core/KorvexError.h"
#include "db/core/TraceLog.h"
#include "ui/MessageBox.h"

using namespace Qt::Literals::StringLiterals;

// Server command lines through KX.Windows "Xecute", and the error box for server errors.
namespace korvex {

namespace {

QString operationText(const QString& procedure, const QString& caller, const QString& command)
{
    // tr makes the text translatable; arg fills procedure, caller and command in that order.
    return cacheapi::tr("%1 Ungültige Anfrage! Kein Ergebnis gefunden\r\n\r\n%2 Aufruf von KX.Windwos Xecute %3")
        .arg(procedure, caller, command);
}

} // namespace

std::optional<QString> cacheapi::xecuteTrapped(const QString& command, const QString& operation)
{
    try {
        // The access bracket connects if needed and is given back when the scope ends, also on an
        // error, before the catch shows the box.
        ScopedDbAccess access(*this, false, false);
        const std::unique_ptr<DbObject> windows = factory().newObject(u"KX.Windows"_s);
        return windows->call(u"Xecute"_s, {command}).toString();
    } catch (const KorvexError& error) {
        ShowServerError(operation, error);
        return std::nullopt;
    }
}

QString cacheapi::ServerCall(const QString& command)
{
    const QString name = u"cacheapi.ServerCall"_s;
    trace(name, u"Start"_s);
    const std::optional<QString> output =
        xecuteTrapped(command, operationText(u"cacheapi.dbcall"_s, u"DBCall"_s, command));
    trace(name, u"Ende"_s);
    return output.value_or(QString());
}

int cacheapi::ServerCallSplit(const QString& command, const QString& delimiter, QStringList& fields)
{
    const QString name = u"cacheapi.ServerCallSplit"_s;
    trace(name, u"Start"_s);
    const std::optional<QString> output =
        xecuteTrapped(command, operationText(u"cacheapi.dbcalld"_s, u"DBCallD"_s, command));
    // A failed call splits an empty string, giving count 0 and an 11-entry list.
    const int count = SplitServerOutput(output.value_or(QString()), delimiter, fields);
    trace(name, u"Ende"_s);
    return count;
}

void cacheapi::ShowServerError(const QString& operation, const KorvexError& error)
{
    const QString name = u"cacheapi.CacheFehlermeldung"_s;
    trace(name, u"Start"_s);
    const QString number = QString::number(error.number());
    m_platform.messages.show(
        tr("Vorgang: %1.\r\n\r\nFehler: %2\r\n%3\r\n\r\n").arg(operation, number, error.description()),
        tr("Caché Zugriffsfehler"), MsgButtons::Ok, MsgIcon::Exclamation);
    trace(name, u"Fehler #"_s + number + u' ' + error.description());
    trace(name, u"Ende"_s);
}

} // namespace korvex
