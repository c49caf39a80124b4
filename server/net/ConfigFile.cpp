#include "ConfigFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

constexpr qint64 MaxFileBytes = 1024 * 1024;

} // namespace

bool readConfigFile(const QString& path, QList<ConfigEntry>* entries, QString* error)
{
    if (QFileInfo(path).isDir()) {
        *error = u"cannot read %1: it is a folder"_s.arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        *error = u"cannot read %1: it is larger than %2 bytes"_s.arg(path).arg(MaxFileBytes);
        return false;
    }
    const QString text = QStringDecoder(QStringDecoder::Utf8)(bytes);
    const QStringList lines = text.split(u'\n');
    QHash<QString, int> lineOfKey;
    entries->clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i + 1);
        const QString line = lines.at(i).trimmed(); // also drops the CR of a CR LF line
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fail = [&](const QString& message) {
            *error = u"%1:%2: %3"_s.arg(path).arg(number).arg(message);
            return false;
        };
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return fail(u"\"%1\" is no \"key = value\" line"_s.arg(line));
        ConfigEntry entry{number, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
        if (entry.key.isEmpty())
            return fail(u"\"%1\" has no key before \"=\""_s.arg(line));
        if (entry.value.isEmpty())
            return fail(u"key %1 has no value"_s.arg(entry.key));
        if (const auto earlier = lineOfKey.constFind(entry.key); earlier != lineOfKey.constEnd())
            return fail(u"key %1 is set again (first on line %2)"_s.arg(entry.key).arg(*earlier));
        lineOfKey.insert(entry.key, number);
        entries->append(entry);
    }
    return true;
}

} // namespace korvexd
