#include "ConfigFile.h"

#include "csv/FileError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

constexpr qint64 MaxFileBytes = 1024 * 1024;

QString octal(mode_t mode)
{
    return u"%1"_s.arg(mode & 07777, 4, 8, QChar(u'0'));
}

// Who may change what korvexd reads, as sshd's StrictModes asks: the owner must be root or
// the user korvexd runs as, and neither the group nor others may write the file, nor put
// another in its place (its folder, unless that is sticky as /tmp is). Empty when it is safe.
QString writableByOthers(const QString& path, const struct stat& file)
{
    if (file.st_uid != 0 && file.st_uid != ::geteuid())
        return u"%1 gehört einem anderen Benutzer (uid %2); korvexd liest nur eine Datei von root oder von sich selbst"_s
            .arg(path)
            .arg(file.st_uid);
    if (file.st_mode & (S_IWGRP | S_IWOTH))
        return u"%1 dürfen auch andere Benutzer ändern (Modus %2); korvexd liest die Datei so nicht (chmod go-w %1)"_s
            .arg(path, octal(file.st_mode));
    const QString folder = QFileInfo(path).absolutePath();
    struct stat dir {};
    if (::stat(QFile::encodeName(folder).constData(), &dir) == 0 && (dir.st_mode & (S_IWGRP | S_IWOTH)) &&
        !(dir.st_mode & S_ISVTX))
        return u"im Ordner %1 dürfen auch andere Benutzer Dateien ersetzen (Modus %2); korvexd liest %3 so nicht"_s
            .arg(folder, octal(dir.st_mode), path);
    return {};
}

// "value" or 'value' stands for value, so that a value may hold blanks at its ends.
bool unquote(QString* value)
{
    const QChar first = value->front();
    if (first != u'"' && first != u'\'')
        return true;
    if (value->size() < 2 || value->back() != first)
        return false;
    *value = value->mid(1, value->size() - 2);
    return true;
}

} // namespace

bool readConfigFile(const QString& path, QList<ConfigEntry>* entries, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = u"%1 lässt sich nicht lesen: %2"_s.arg(path, csv::fileError(errno));
        return false;
    }
    struct stat file {};
    ::fstat(fd, &file);
    QFile reader;
    reader.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // /dev/null stands for no settings at all.
    const bool nullDevice = S_ISCHR(file.st_mode) && file.st_rdev == makedev(1, 3);
    if (S_ISDIR(file.st_mode)) {
        *error = u"%1 lässt sich nicht lesen: %2"_s.arg(path, csv::fileError(EISDIR));
        return false;
    }
    if (!S_ISREG(file.st_mode) && !nullDevice) {
        *error = u"%1 ist keine gewöhnliche Datei"_s.arg(path);
        return false;
    }
    if (!nullDevice) {
        if (const QString refusal = writableByOthers(path, file); !refusal.isEmpty()) {
            *error = refusal;
            return false;
        }
    }
    const QByteArray bytes = reader.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        *error = u"%1 ist größer als %2 Bytes"_s.arg(path).arg(MaxFileBytes);
        return false;
    }
    const QString text = QStringDecoder(QStringDecoder::Utf8)(bytes);
    const QStringList lines = text.split(u'\n');
    QHash<QString, int> lineOfKey;
    entries->clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i + 1);
        const QString line = lines.at(i).trimmed(); // also drops the CR of a CR LF line
        const auto fail = [&](const QString& message) {
            *error = u"%1:%2: %3"_s.arg(path).arg(number).arg(message);
            return false;
        };
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        // A NUL would end the value where korvexd's options read it: nothing after it counts.
        if (line.contains(QChar(u'\0')))
            return fail(equals > 0 ? u"Schlüssel %1: die Zeile enthält ein NUL-Zeichen"_s.arg(key)
                                   : u"die Zeile enthält ein NUL-Zeichen"_s);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (equals < 0)
            return fail(u"\"%1\" ist keine Zeile \"Schlüssel = Wert\""_s.arg(line));
        ConfigEntry entry{number, key, line.mid(equals + 1).trimmed()};
        if (entry.key.isEmpty())
            return fail(u"\"%1\" hat keinen Schlüssel vor \"=\""_s.arg(line));
        if (entry.value.isEmpty())
            return fail(u"Schlüssel %1 hat keinen Wert"_s.arg(entry.key));
        if (!unquote(&entry.value))
            return fail(
                u"Schlüssel %1: das Anführungszeichen am Anfang des Werts wird nicht geschlossen"_s.arg(
                    entry.key));
        if (entry.value.isEmpty())
            return fail(u"Schlüssel %1 hat keinen Wert"_s.arg(entry.key));
        if (const auto earlier = lineOfKey.constFind(entry.key); earlier != lineOfKey.constEnd())
            return fail(
                u"Schlüssel %1 steht zum zweiten Mal in der Datei (zuerst in Zeile %2)"_s.arg(entry.key).arg(
                    *earlier));
        lineOfKey.insert(entry.key, number);
        entries->append(entry);
    }
    return true;
}

} // namespace korvexd
