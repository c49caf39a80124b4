/*
 * Reads a trace log written into a temporary directory back as plain strings. Each line loses its
 * surrounding quotes and everything up to the first ';', which is the time stamp. The
 * per-procedure overload then filters those strings by prefix.
 */
#include "TraceCapture.h"

#include <QFile>

namespace korvex::test {

TraceCapture::TraceCapture()
    : m_log(m_dir.filePath(QStringLiteral("trace.nlt")))
{
}

QStringList TraceCapture::entries() const
{
    QFile file(m_log.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        // Lines shorter than two bytes cannot hold both quotes and are skipped, such as the empty
        // piece after the final newline.
        if (line.size() < 2)
            continue;
        const QString content = QString::fromUtf8(line.mid(1, line.size() - 2)); // without the quotes
        // With no ';', indexOf gives -1 and the whole content is kept.
        result.append(content.mid(content.indexOf(QLatin1Char(';')) + 1));   // without the stamp
    }
    return result;
}

QStringList TraceCapture::entries(const QString& procedure) const
{
    const QString prefix = procedure + QLatin1Char(';');
    QStringList result;
    for (const QString& entry : entries()) {
        if (entry.startsWith(prefix))
            result.append(entry.mid(prefix.size()));
    }
    return result;
}

void TraceCapture::clear()
{
    // Once the file is gone, entries() returns an empty list because the open fails.
    QFile::remove(m_log.filePath());
}

} // namespace korvex::test
