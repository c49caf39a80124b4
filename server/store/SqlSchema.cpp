/*
 * Brings a database up to the newest schema from the numbered SQL scripts in the dialect's
 * resource folder. schemaFiles orders the scripts by their leading number, and statementsOf splits
 * each script into statements. migrateSchema reads the stored version and refuses a database newer
 * than every script. It then runs each newer script in its own transaction, together with the
 * caller's step for that version and the new version number. latestSchemaVersion gives the highest
 * script number, or 0 with no scripts.
 */
#include "store/SqlSchema.h"

#include "store/SqlConnection.h"
#include "store/SqlDialect.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Version number -> resource path, from the files' leading digits.
std::map<int, QString> schemaFiles(const QString& folder)
{
    // Example: "003_filter.sql" becomes version 3. Names without leading digits and an underscore
    // are skipped. If "003_a.sql" and "3_b.sql" both map to 3, emplace keeps the one that sorts
    // first by name.
    static const QRegularExpression name(u"^(\\d+)_.*\\.sql$"_s);
    std::map<int, QString> files;
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        const auto match = name.match(entry);
        if (match.hasMatch())
            files.emplace(match.captured(1).toInt(), folder + u'/' + entry);
    }
    return files;
}

// Whole-line "--" comments are dropped; a ";" that ends a line ends a statement.
QStringList statementsOf(const QString& script)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split(u'\n');
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u"--"_s))
            continue;
        current += line + u'\n';
        // Only a ";" at the very end of a line ends a statement; one inside a line or followed by
        // more text does not. Text left over without a final ";" still becomes a last statement.
        if (trimmed.endsWith(u';')) {
            statements.append(current.trimmed());
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(u"Schemadatei fehlt: "_s + path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

int latestSchemaVersion(const SqlDialect& dialect)
{
    const auto files = schemaFiles(dialect.schemaFolder());
    return files.empty() ? 0 : files.rbegin()->first;
}

void migrateSchema(SqlConnection& connection, const MigrationSteps& after)
{
    const SqlDialect& dialect = connection.dialect();
    const auto files = schemaFiles(dialect.schemaFolder());
    const int current = dialect.schemaVersion(connection);
    const int latest = files.empty() ? 0 : files.rbegin()->first;
    // Stops an older server from running on a schema it does not know.
    if (current > latest) {
        throw StoreError(
            u"Die Datenbank hat Schemaversion %1, dieser korvexd kennt nur bis %2"_s.arg(current).arg(latest));
    }
    for (const auto& [version, path] : files) {
        if (version <= current)
            continue;
        const QStringList statements = statementsOf(readResource(path));
        // A copy for the lambda: clang before 16 cannot capture a structured binding.
        const auto number = version;
        connection.transaction([&] {
            // Another server on the same database may have got there first.
            dialect.lockSchema(connection);
            // Re-read under the lock: if another server committed this version meanwhile, nothing
            // runs. The version is written in the same transaction as the script, so the tables
            // and the number commit together.
            if (dialect.schemaVersion(connection) >= number)
                return;
            for (const QString& statement : statements)
                connection.runOnce(statement);
            if (const auto step = after.find(number); step != after.end())
                step->second(connection);
            dialect.setSchemaVersion(connection, number);
        });
    }
    connection.clearCache();
}

} // namespace korvexd
