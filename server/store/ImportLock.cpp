/*
 * Takes an exclusive lock that import runs hold, and lets any connection test whether it is held.
 * On PostgreSQL the constructor takes a session advisory lock on a fixed key, and the destructor
 * releases it on the same connection. On SQLite it opens, creating when missing, a file named
 * after the database plus "-import" and takes an open-file-description write lock on it, which
 * lasts until the descriptor closes. m_fd tells the destructor which case applies.
 */
#include "store/ImportLock.h"

#include "store/SqlConnection.h"
#include "store/StoreError.h"

#include <QFile>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// korvexd's own number for the lock, beside the schema's (75798682).
constexpr qint64 kAdvisoryKey = 75798683;

QByteArray lockFileOf(const SqlConnection& db)
{
    return QFile::encodeName(db.location().path + u"-import"_s);
}

bool sqlite(const SqlConnection& db)
{
    return db.location().kind == StoreLocation::Kind::Sqlite;
}

} // namespace

ImportLock::ImportLock(SqlConnection& db)
    : m_db(db)
{
    if (!sqlite(db)) {
        // pg_advisory_lock waits until granted and belongs to the session, so it outlives any
        // transaction until unlocked or disconnected.
        m_db.runOnce(u"SELECT pg_advisory_lock(%1)"_s.arg(kAdvisoryKey));
        return;
    }
    const int fd = ::open(lockFileOf(db).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // l_start and l_len stay zero, which covers the whole file however long it grows.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int error = fd < 0 ? errno : 0;
    // A wait broken by a signal (EINTR) is retried; any other errno ends the loop and stays in
    // error. A failed open skips the loop.
    while (fd >= 0 && ::fcntl(fd, F_OFD_SETLKW, &whole) != 0 && (error = errno) == EINTR) {
    }
    if (error != 0 && error != EINTR) {
        if (fd >= 0)
            ::close(fd);
        throw StoreError(u"Datenbankfehler: die Importsperre %1 lässt sich nicht setzen: %2"_s.arg(
            QFile::decodeName(lockFileOf(db)), QString::fromLocal8Bit(std::strerror(error))));
    }
    // Only reached with the lock taken, so m_fd >= 0 marks the SQLite case.
    m_fd = fd;
}

ImportLock::~ImportLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        return;
    }
    try {
        m_db.runOnce(u"SELECT pg_advisory_unlock(%1)"_s.arg(kAdvisoryKey));
    } catch (const StoreError&) {
        // The connection is gone, and its session lock with it.
    }
}

bool ImportLock::held(SqlConnection& db)
{
    if (!sqlite(db)) {
        bool found = false;
        db.rows(
            u"SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted AND classid = 0 AND objid = %1"
            " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"_s.arg(
                kAdvisoryKey),
            {}, [&](const QSqlQuery&) { found = true; });
        return found;
    }
    const int fd = ::open(lockFileOf(db).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // A conflicting lock is reported by overwriting probe; l_type still F_UNLCK means none is
    // held, and a failed call also counts as unlocked.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

} // namespace korvexd
