#include "service/TillPublisher.h"

#include "csv/CsvReader.h"
#include "csv/CsvWriter.h"
#include "csv/FileError.h"
#include "service/Service.h"
#include "store/Store.h"
#include "store/TextForm.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;
constexpr char kLockName[] = ".sortiment.lock";
constexpr qsizetype kWriteBytes = 64 * 1024;

[[noreturn]] void publishFailed(const QString& filterNr, const QString& folder, const QString& reason)
{
    throw ServiceError(PublishFailed,
                       u"Filter %1 ist gespeichert, aber nicht an die Kassen übergeben: Ordner %2: %3"_s.arg(
                           filterNr, folder, reason));
}

// A descriptor closed with its scope.
class Descriptor final {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(Descriptor)
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// 0 when all of bytes went to fd, else the errno.
int writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        bytes = bytes.sliced(written);
    }
    return 0;
}

// The company's folder in root, made (0755) when missing; never through a symbolic link.
int openCompanyFolder(int root, const QString& firma, const QString& filterNr, const QString& shown)
{
    const QByteArray name = QFile::encodeName(firma);
    const bool made = ::mkdirat(root, name.constData(), kFolderMode) == 0;
    if (!made && errno != EEXIST)
        publishFailed(filterNr, shown, u"lässt sich nicht anlegen: "_s + csv::fileError(errno));
    const int fd = ::openat(root, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        if (::fstatat(root, name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
            publishFailed(filterNr, shown,
                          u"ist ein symbolischer Link; korvexd folgt im Ordner der Kassen keinem Link"_s);
        publishFailed(filterNr, shown, csv::fileError(error));
    }
    // The umask took its share at mkdir, and an older korvexd under the service's umask
    // made the folder 0700: readable by all, as the tills need it.
    ::fchmod(fd, kFolderMode);
    return fd;
}

// Waits for the company's turn: an exclusive lock on the whole lock file, held by this
// open file description until lock is closed (other threads and processes wait).
void takeTurn(const Descriptor& lock, const QString& filterNr, const QString& shown)
{
    if (!lock.valid())
        publishFailed(filterNr, shown, u"die Sperrdatei lässt sich nicht öffnen: "_s + csv::fileError(errno));
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (::fcntl(lock.get(), F_OFD_SETLKW, &whole) != 0) {
        if (errno != EINTR)
            publishFailed(filterNr, shown,
                          u"die Sperrdatei lässt sich nicht sperren: "_s + csv::fileError(errno));
    }
}

// A new hidden file beside the target, opened for writing.
int createTemporary(int folder, const QString& target, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(u"."_s + target + u'.') +
                QByteArray::number(QRandomGenerator::global()->generate64() % 1'000'000'000, 36);
        const int fd = ::openat(folder, name->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The count ("Stand") the file of that name in folder was written with; nullopt when
// there is no such file or it names none (a file of an older korvexd, an empty filter).
std::optional<qint64> countOnDisk(int folder, const QByteArray& name)
{
    const Descriptor fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    QByteArray head(4096, Qt::Uninitialized);
    const ssize_t got = ::read(fd.get(), head.data(), size_t(head.size()));
    if (got <= 0)
        return std::nullopt;
    head.truncate(got);
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    csv::CsvReader reader(buffer, csv::Encoding::Utf8);
    csv::Record header;
    csv::Record first;
    if (!reader.next(header) || !reader.next(first))
        return std::nullopt;
    const qsizetype column = header.fields.indexOf(u"Stand"_s);
    bool ok = false;
    const qint64 count = first.fields.value(column).toLongLong(&ok);
    return column >= 0 && ok ? std::optional(count) : std::nullopt;
}

} // namespace

TillPublisher::TillPublisher(QString folder)
    : m_folder(QDir::cleanPath(std::move(folder)))
{
}

QString TillPublisher::fileName(const QString& filterNr)
{
    return u"sortiment-%1.csv"_s.arg(filterNr);
}

std::optional<qint64> TillPublisher::publish(Store& store, const QString& firma,
                                             const QString& filterNr) const
{
    const Descriptor root(
        ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        publishFailed(filterNr, m_folder, errno == ENOENT ? u"fehlt"_s : csv::fileError(errno));
    const QString shown = m_folder + u'/' + firma;
    const Descriptor folder(openCompanyFolder(root.get(), firma, filterNr, shown));
    const Descriptor lock(
        ::openat(folder.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    takeTurn(lock, filterNr, shown);

    const QString target = fileName(filterNr);
    const QByteArray targetName = QFile::encodeName(target);
    QByteArray temporaryName;
    const Descriptor file(createTemporary(folder.get(), target, &temporaryName));
    if (!file.valid())
        publishFailed(filterNr, shown, csv::fileError(errno));
    ::fchmod(file.get(), kFileMode);
    const auto dropTemporary = [&] { ::unlinkat(folder.get(), temporaryName.constData(), 0); };

    const QString zeit = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QByteArray bytes = csv::CsvWriter::start();
    int writeError = 0;
    const auto flush = [&] {
        if (writeError == 0)
            writeError = writeAll(file.get(), bytes);
        bytes.clear();
    };
    bytes += csv::CsvWriter::record({u"Nr"_s, u"Bezeichnung"_s, u"Stand"_s, u"Zeit"_s});
    std::optional<FilterSnapshot> snapshot;
    try {
        snapshot = store.readFilter({firma, u"A"_s, filterNr}, [&](const FilterEntry& entry, qint64 count) {
            bytes +=
                csv::CsvWriter::record({QString::number(entry.nr), textform::toDisplay(entry.bezeichnung),
                                        QString::number(count), zeit});
            if (bytes.size() >= kWriteBytes)
                flush();
        });
    } catch (...) {
        dropTemporary();
        throw;
    }
    if (!snapshot) {
        dropTemporary();
        if (::unlinkat(folder.get(), targetName.constData(), 0) != 0 && errno != ENOENT)
            publishFailed(filterNr, shown, csv::fileError(errno));
        ::fsync(folder.get());
        return std::nullopt;
    }
    flush();
    if (writeError == 0 && ::fsync(file.get()) != 0)
        writeError = errno;
    if (writeError != 0) {
        dropTemporary();
        publishFailed(filterNr, shown, csv::fileError(writeError));
    }
    if (const auto onDisk = countOnDisk(folder.get(), targetName); onDisk && *onDisk > snapshot->count) {
        // Newer than this snapshot: written by a korvexd that does not share the lock (on
        // another machine, through a file share), unless the database went back.
        if (store.filterStand({firma, u"A"_s, filterNr}).count >= *onDisk) {
            dropTemporary();
            return snapshot->entries;
        }
    }
    if (::renameat(folder.get(), temporaryName.constData(), folder.get(), targetName.constData()) != 0) {
        const int renameError = errno;
        dropTemporary();
        publishFailed(filterNr, shown, csv::fileError(renameError));
    }
    ::fsync(folder.get()); // a rename is durable once the folder that holds the names is
    return snapshot->entries;
}

} // namespace korvexd
