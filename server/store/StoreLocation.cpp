/*
 * Turns a --db value into a StoreLocation and renders it back for messages. Text without a
 * postgres scheme is kept as an SQLite path unchanged. A URL is parsed strictly and refused when
 * it carries a password, a nested path or a malformed query key. Its query items become a libpq
 * keyword string in which every value is quoted.
 */
#include "store/StoreLocation.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

bool isPostgresUrl(const QString& text)
{
    return text.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) || text.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

bool StoreLocation::parse(const QString& text, StoreLocation* location, QString* error)
{
    *location = StoreLocation();
    if (!isPostgresUrl(text)) {
        location->path = text;
        return true;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = u"keine PostgreSQL-URL (postgresql://benutzer@host:port/datenbank): %1"_s.arg(url.errorString());
        return false;
    }
    if (!url.password().isEmpty()) {
        *error = u"die URL enthält ein Passwort: es gehört in PGPASSWORD oder eine Passwortdatei (~/.pgpass, "
                 "PGPASSFILE), nicht auf die Befehlszeile"_s;
        return false;
    }
    location->kind = Kind::Postgres;
    location->host = url.host();
    // Without a port in the URL this is 0, which display() then leaves out.
    location->port = url.port(0);
    location->user = url.userName();
    // Path "/shop" gives database "shop"; a path like "/a/b" is refused just below.
    location->database = url.path().mid(1);
    if (location->database.contains(u'/')) {
        *error = u"der Pfad der URL ist ein Datenbankname, nicht \"%1\""_s.arg(url.path());
        return false;
    }
    QStringList options;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        if (key == u"password"_s) {
            *error = u"die URL enthält ein Passwort: es gehört in PGPASSWORD oder eine Passwortdatei (~/.pgpass, "
                     "PGPASSFILE), nicht auf die Befehlszeile"_s;
            return false;
        }
        // Keys may hold only lowercase letters and underscores: "sslmode" passes, while "SSLMode"
        // and "connect-timeout" are refused.
        if (key.isEmpty() || !key.contains(QRegularExpression(u"^[a-z_]+$"_s))) {
            *error = u"\"%1\" ist kein Verbindungsschlüsselwort von libpq"_s.arg(key);
            return false;
        }
        // libpq's quoting: a value in single quotes, with \ and ' escaped.
        QString quoted = value;
        // Backslashes are doubled before quotes are escaped, so the quote's own escape is not
        // doubled: it's becomes 'it\'s'.
        quoted.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
        options.append(u"%1='%2'"_s.arg(key, quoted));
    }
    // For example "sslmode='require' connect_timeout='5'".
    location->options = options.join(u' ');
    return true;
}

QString StoreLocation::display() const
{
    if (kind == Kind::Sqlite)
        return path;
    QString shown = u"postgresql://"_s;
    if (!user.isEmpty())
        shown += user + u'@';
    shown += host;
    if (port > 0)
        shown += u':' + QString::number(port);
    shown += u'/' + database;
    if (!options.isEmpty())
        shown += u" ("_s + options + u')';
    return shown;
}

} // namespace korvexd
