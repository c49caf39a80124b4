#pragma once

#include <QDateTime>
#include <QString>

namespace korvex {

// Appends one quoted line per entry to the trace file. Never fails visibly.
class TraceLog {
public:
    explicit TraceLog(QString filePath);

    // <temp folder>/<title>.nlt; the temp folder is $Temp, else $TMPDIR, else /tmp.
    static QString defaultPath(const QString& applicationTitle);

    // Opens, appends and closes; every failure is swallowed.
    void write(const QString& procedure, const QString& kind, const QString& extra = {}, quint8 level = 0) const;
    // The same with a given time stamp instead of the current local time.
    void writeAt(const QDateTime& when, const QString& procedure, const QString& kind, const QString& extra,
                 quint8 level) const;

    // The line content without quotes and line end: "<stamp>;<procedure>;<kind>;<extra>;<level>".
    static QString formatEntry(const QDateTime& when, const QString& procedure, const QString& kind,
                               const QString& extra, quint8 level);
    // The bytes of one entry in the file: the content in double quotes, CR LF, UTF-8.
    static QByteArray formatLine(const QDateTime& when, const QString& procedure, const QString& kind,
                                 const QString& extra, quint8 level);

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

} // namespace korvex
