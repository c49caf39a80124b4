#pragma once

#include "ServerLog.h"

#include <QElapsedTimer>

#include <mutex>

namespace korvexd {

// Log lines that anyone can cause at will by connecting and going again (a connection's
// start, its end before the hello, a failed TLS handshake, a refused hello, a connection
// pushed out of the allowance): the first lines of a second are written as they come;
// beyond them a burst begins, whose lines are only counted, and one line sums the burst
// up when it is over (a second with no more than the first lines), or once a minute while
// it lasts. So a flood of connections cannot flood the log, and a quiet server logs every
// connection as before.
//
// Every network thread writes through it; flush() comes from the accepting thread.
class BurstLog final {
public:
    static constexpr int kLinesPerSecond = 10;
    static constexpr qint64 kSummaryEveryMs = 60 * 1000;

    explicit BurstLog(LogSink sink);
    Q_DISABLE_COPY_MOVE(BurstLog)

    void write(const QString& line);
    // Sums up a burst that is over (or has lasted a minute since its last sum); with
    // force, any lines left out so far. Called once a second, and at the server's stop.
    void flush(bool force = false);

private:
    const LogSink m_sink;
    std::mutex m_mutex; // guards everything below
    QElapsedTimer m_second;        // the second the lines of m_inSecond came in
    int m_inSecond = 0;
    bool m_inBurst = false;
    QElapsedTimer m_sinceOverflow; // since a second last had more than the first lines
    QElapsedTimer m_sinceSummary;  // since the burst began or was last summed up
    qint64 m_leftOut = 0;
    QString m_lastLeftOut;
};

} // namespace korvexd
