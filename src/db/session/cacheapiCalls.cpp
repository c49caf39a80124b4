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

const QString CrLf = u"\r\n"_s;

QString operationText(const QString& procedure, const QString& caller, const QString& command)
{
    return procedure + u" Ungültige Anfrage! Kein Ergebnis gefunden"_s + CrLf + CrLf + caller
        + u" Aufruf von KX.Windwos Xecute "_s + command;
}

} // namespace

std::optional<QString> cacheapi::xecuteTrapped(const QString& command, const QString& operation)
{
    try {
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
    const int count = SplitServerOutput(output.value_or(QString()), delimiter, fields);
    trace(name, u"Ende"_s);
    return count;
}

void cacheapi::ShowServerError(const QString& operation, const KorvexError& error)
{
    const QString name = u"cacheapi.CacheFehlermeldung"_s;
    trace(name, u"Start"_s);
    const QString number = QString::number(error.number());
    m_platform.messages.show(u"Vorgang: "_s + operation + u'.' + CrLf + CrLf + u"Fehler: "_s + number + CrLf
                                 + error.description() + CrLf + CrLf,
                             u"Caché Zugriffsfehler"_s, MsgButtons::Ok, MsgIcon::Exclamation);
    trace(name, u"Fehler #"_s + number + u' ' + error.description());
    trace(name, u"Ende"_s);
}

} // namespace korvex
