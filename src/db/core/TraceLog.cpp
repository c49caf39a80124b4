#include "TraceLog.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

TraceLog::TraceLog(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString TraceLog::defaultPath(const QString& applicationTitle)
{
    // An empty variable counts as unset: the log must not land in the file system root.
    QString folder = qEnvironmentVariable("Temp");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty())
        folder = u"/tmp"_s;
    return QDir(folder).filePath(applicationTitle + u".nlt"_s);
}

void TraceLog::write(const QString& procedure, const QString& kind, const QString& extra, quint8 level) const
{
    writeAt(QDateTime::currentDateTime(), procedure, kind, extra, level);
}

void TraceLog::writeAt(const QDateTime& when, const QString& procedure, const QString& kind,
                       const QString& extra, quint8 level) const
{
    // Tracing must never disturb the caller: every failure just loses the entry.
    try {
        QFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(formatLine(when, procedure, kind, extra, level));
        file.close();
    } catch (...) {
    }
}

QString TraceLog::formatEntry(const QDateTime& when, const QString& procedure, const QString& kind,
                              const QString& extra, quint8 level)
{
    // The established stamp layout ends in month and second again, both without leading
    // zero, where a reader might expect milliseconds.
    const QDate date = when.date();
    const QTime time = when.time();
    const QString stamp = when.toString(u"dd.MM.yy HH:mm:ss."_s) + QString::number(date.month())
        + QString::number(time.second());
    return stamp + u';' + procedure + u';' + kind + u';' + extra + u';' + QString::number(level);
}

QByteArray TraceLog::formatLine(const QDateTime& when, const QString& procedure, const QString& kind,
                                const QString& extra, quint8 level)
{
    return '"' + formatEntry(when, procedure, kind, extra, level).toUtf8() + "\"\r\n";
}

} // namespace korvex
