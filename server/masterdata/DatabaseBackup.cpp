#include "masterdata/DatabaseBackup.h"

#include "store/StoreError.h"
#include "store/SqlConnection.h"
#include "store/SqlDialect.h"
#include "store/StoreLocation.h"

#include "csv/FileError.h"

#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

[[noreturn]] void fail(const QString& reason)
{
    throw StoreError(reason);
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

void backupDatabase(const StoreLocation& location, const QString& target)
{
    if (location.kind != StoreLocation::Kind::Sqlite)
        fail(
            u"--backup sichert SQLite-Dateien; eine PostgreSQL-Datenbank sichert pg_dump (siehe docs/administration.md)"_s);
    const QFileInfo source(location.path);
    if (!source.isFile())
        fail(u"Die Datenbank %1 gibt es nicht"_s.arg(location.path));
    const QFileInfo copy(target);
    if (copy.exists() && source.canonicalFilePath() == copy.canonicalFilePath())
        fail(u"Die Sicherung kann nicht die Datenbank selbst überschreiben"_s);
    if (!copy.absoluteDir().exists())
        fail(u"Der Ordner %1 fehlt"_s.arg(copy.absolutePath()));

    SqlConnection db(location, dialectFor(location.kind));
    int version = 0;
    db.rows(u"PRAGMA user_version"_s, {}, [&](const QSqlQuery& r) { version = r.value(0).toInt(); });
    if (version == 0)
        fail(u"%1 ist keine Datenbank von korvexd"_s.arg(location.path));

    // VACUUM INTO writes into a file that is missing or empty: the temporary file is
    // made empty, beside the target, so that the rename stays within one file system.
    QTemporaryFile temporary(copy.absolutePath() + u"/."_s + copy.fileName() + u".XXXXXX"_s);
    if (!temporary.open())
        fail(u"Im Ordner %1 lässt sich nicht schreiben: %2"_s.arg(copy.absolutePath(),
                                                                  temporary.errorString()));
    temporary.close();
    // SQLite writes the copy with a journal of its own beside it, which a failure (a full
    // disk) leaves behind; the temporary file itself goes with QTemporaryFile.
    const auto removeJournal = qScopeGuard([&temporary] {
        for (const QString& suffix : {u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(temporary.fileName() + suffix);
    });
    db.run(db.prepared(u"VACUUM INTO ?"_s), {temporary.fileName()});
    if (!syncPath(temporary.fileName(), O_RDONLY))
        fail(u"Die Sicherung lässt sich nicht auf die Platte schreiben: %1"_s.arg(csv::fileError(errno)));
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        fail(u"%1 lässt sich nicht schreiben: %2"_s.arg(target, csv::fileError(errno)));
    temporary.setAutoRemove(false);
    syncPath(copy.absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace korvexd::masterdata
