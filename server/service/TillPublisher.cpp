#include "service/TillPublisher.h"

#include "csv/CsvWriter.h"
#include "service/Service.h"
#include "store/Store.h"
#include "store/TextForm.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

[[noreturn]] void publishFailed(const QString& filterNr, const QString& folder, const QString& reason)
{
    throw ServiceError(PublishFailed,
                       u"Filter %1 ist gespeichert, aber nicht an die Kassen übergeben: Ordner %2: %3"_s.arg(
                           filterNr, folder, reason));
}

// A rename is durable only once the folder that holds the names is on disk.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

qint64 TillPublisher::publish(Store& store, const QString& firma, const QString& filterNr) const
{
    const QFileInfo root(m_folder);
    if (!root.isDir())
        publishFailed(filterNr, m_folder, u"fehlt oder ist kein Ordner"_s);
    const QString folder = m_folder + u'/' + firma;
    if (!QFileInfo(folder).isDir() && !QDir(m_folder).mkdir(firma))
        publishFailed(filterNr, folder, u"lässt sich nicht anlegen"_s);

    QTemporaryFile file(folder + u"/."_s + fileName(filterNr) + u".XXXXXX"_s);
    if (!file.open())
        publishFailed(filterNr, folder, file.errorString());
    // Tills read the folder as another user, often through a share.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    csv::CsvWriter writer(file);
    writer.write({u"Nr"_s, u"Bezeichnung"_s});
    const qint64 count = store.readFilter(firma, u"A"_s, filterNr, [&writer](const FilterEntry& entry) {
        writer.write({QString::number(entry.nr), textform::toDisplay(entry.bezeichnung)});
    });
    if (!writer.finish() || !file.flush() || ::fsync(file.handle()) != 0)
        publishFailed(filterNr, folder, file.errorString());
    const QString target = folder + u'/' + fileName(filterNr);
    // rename(2) replaces the old file in one step; QFile::rename would refuse to.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        publishFailed(filterNr, folder, QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
    syncFolder(folder);
    return count;
}

} // namespace korvexd
