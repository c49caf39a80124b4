#include "ServerLog.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace korvexd {

LogSink stderrLog()
{
    return [](const QString& line) {
        const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + " korvexd: "
            + line.toUtf8() + '\n';
        static std::mutex writing; // one line, whole, at a time
        const std::lock_guard lock(writing);
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    };
}

QString logSafe(const QString& text, qsizetype maxChars)
{
    QString line = text;
    if (text.size() > maxChars) {
        // Never cut a character in two.
        const qsizetype keep = maxChars > 0 && text.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : qMax<qsizetype>(maxChars, 0);
        line = text.left(keep) + QStringLiteral("... (%1 characters)").arg(text.size());
    }
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

} // namespace korvexd
