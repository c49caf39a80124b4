#include "store/SqliteSchema.h"

#include "service/Service.h"
#include "store/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

const QString kSchemaFolder = u":/korvexd/sql"_s;

// Version number -> resource path, from the files' leading digits.
std::map<int, QString> schemaFiles()
{
    // The digits before the first underscore give the version, so "003_x.sql" maps to 3; names
    // without them are skipped. If two files share a number, emplace keeps the one that comes
    // first in name order.
    static const QRegularExpression name(u"^(\\d+)_.*\\.sql$"_s);
    std::map<int, QString> files;
    const QStringList entries = QDir(kSchemaFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        const auto match = name.match(entry);
        if (match.hasMatch())
            files.emplace(match.captured(1).toInt(), kSchemaFolder + u'/' + entry);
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
        // Only lines that start with "--" after trimming are dropped; a "--" after code stays in
        // the statement.
        if (trimmed.isEmpty() || trimmed.startsWith(u"--"_s))
            continue;
        current += line + u'\n';
        // A ";" in the middle of a line does not split, so each statement must end its own line.
        if (trimmed.endsWith(u';')) {
            statements.append(current.trimmed());
            current.clear();
        }
    }
    // A final statement without a closing ";" is still run.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ServiceError(StoreFailure, u"Schemadatei fehlt: "_s + path);
    return QString::fromUtf8(file.readAll());
}

int currentVersion(SqlConnection& connection)
{
    int version = 0;
    // A fresh SQLite database reports 0, so every file is applied; with no row the version stays
    // 0.
    connection.rows(u"PRAGMA user_version"_s, {}, [&](const QSqlQuery& row) { version = row.value(0).toInt(); });
    return version;
}

} // namespace

int latestSchemaVersion()
{
    const auto files = schemaFiles();
    return files.empty() ? 0 : files.rbegin()->first;
}

void migrateSchema(SqlConnection& connection, const MigrationSteps& after)
{
    const auto files = schemaFiles();
    const int current = currentVersion(connection);
    const int latest = files.empty() ? 0 : files.rbegin()->first;
    // A database newer than the shipped files is refused before anything is run.
    if (current > latest) {
        throw ServiceError(StoreFailure,
            u"Die Datenbank hat Schemaversion %1, dieser korvexd kennt nur bis %2"_s.arg(current).arg(latest));
    }
    // std::map iterates in ascending order, so versions apply in sequence. A failing version rolls
    // back alone, leaving user_version at the last one that completed, and the next run resumes
    // there.
    for (const auto& [version, path] : files) {
        if (version <= current)
            continue;
        const QStringList statements = statementsOf(readResource(path));
        // A copy for the lambda: clang before 16 cannot capture a structured binding.
        const auto number = version;
        connection.transaction([&] {
            for (const QString& statement : statements)
                connection.runOnce(statement);
            if (const auto step = after.find(number); step != after.end())
                step->second(connection);
            // Setting user_version inside the same transaction means the number never runs ahead
            // of the statements.
            connection.runOnce(u"PRAGMA user_version = %1"_s.arg(number));
        });
    }
    // Cached prepared statements are dropped so later ones are prepared against the migrated
    // tables.
    connection.clearCache();
}

} // namespace korvexd
