#pragma once

#include "db/core/TraceLog.h"

#include <QStringList>
#include <QTemporaryDir>

namespace korvex::test {

// A trace log in a temporary folder, read back without the time stamps:
// every entry as "procedure;kind;extra;level".
class TraceCapture {
public:
    TraceCapture();
    Q_DISABLE_COPY_MOVE(TraceCapture)

    const TraceLog& log() const { return m_log; }
    QStringList entries() const;
    // Only the entries of one procedure, as "kind;extra;level".
    QStringList entries(const QString& procedure) const;
    void clear();

private:
    QTemporaryDir m_dir;
    TraceLog m_log;
};

} // namespace korvex::test
