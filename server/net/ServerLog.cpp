/*
 * Writes the server's log lines to stderr, finds out whether stderr is the journal's stream so
 * that the time stamp is left off there, and makes client-supplied text fit one log line.
 */
#include "ServerLog.h"

#include <QDateTime>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace korvexd {

bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    struct stat status {};
    // Without a colon, or when stderr cannot be examined, stderr is not taken to be the journal.
    if (colon < 0 || fstat(STDERR_FILENO, &status) != 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    // Both numbers must parse and equal stderr's own device and inode: "8:1234" matches only when
    // st_dev is 8 and st_ino is 1234.
    return deviceOk && inodeOk && device == status.st_dev && inode == status.st_ino;
}

LogSink stderrLog()
{
    // The journal check is made once, when the sink is made, not for each line.
    return [journal = stderrIsJournal()](const QString& line) {
        const QByteArray stamp =
            journal ? QByteArray() : QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + " korvexd: ";
        const QByteArray text = stamp + line.toUtf8() + '\n';
        // Static in the lambda, so every sink made by stderrLog shares this one lock.
        static std::mutex writing; // one line, whole, at a time
        const std::lock_guard lock(writing);
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    };
}

QString logSafe(const QString& text, qsizetype maxChars)
{
    QString line = text;
    // Example: maxChars 300 and a surrogate pair at indexes 299 and 300: index 299 is a high
    // surrogate, so 299 units are kept and the marker follows.
    if (text.size() > maxChars) {
        // Never cut a character in two.
        const qsizetype keep = maxChars > 0 && text.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : qMax<qsizetype>(maxChars, 0);
        line = text.left(keep) + QStringLiteral("... (%1 characters)").arg(text.size());
    }
    for (QChar& c : line) {
        // Other_Control covers line feed and carriage return; the Unicode line and paragraph
        // separators are named apart, since they are not in that category.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

} // namespace korvexd
