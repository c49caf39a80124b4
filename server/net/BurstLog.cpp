/*
 * Limits the log rate. write counts lines per one-second window and, past the limit, enters a
 * burst whose lines are only counted, keeping the last. flush, called from outside, ends the burst
 * or writes its summary.
 */
#include "BurstLog.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

BurstLog::BurstLog(LogSink sink)
    : m_sink(std::move(sink))
{
}

void BurstLog::write(const QString& line)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_second.isValid() || m_second.elapsed() >= 1000) {
            m_second.start();
            m_inSecond = 0;
        }
        // The 11th line of a second starts a burst, and each later overflow restarts
        // m_sinceOverflow, so the burst lasts until a whole second passes without one.
        if (++m_inSecond > kLinesPerSecond) {
            m_sinceOverflow.start();
            if (!m_inBurst) {
                m_inBurst = true;
                m_sinceSummary.start();
            }
        }
        if (m_inBurst) {
            ++m_leftOut;
            m_lastLeftOut = line;
            return;
        }
    }
    m_sink(line);
}

void BurstLog::flush(bool force)
{
    QString summary;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_inBurst)
            return;
        const bool over = m_sinceOverflow.elapsed() >= 1000;
        if (!over && !force && m_sinceSummary.elapsed() < kSummaryEveryMs)
            return;
        if (m_leftOut > 0) {
            // Seconds are rounded up, e.g. 1500 ms reads as 2 s.
            summary = u"%1 more lines about connections before their hello left out in %2 s; the last: %3"_s
                          .arg(m_leftOut)
                          .arg((m_sinceSummary.elapsed() + 999) / 1000)
                          .arg(m_lastLeftOut);
        }
        m_leftOut = 0;
        m_sinceSummary.start();
        m_inBurst = !over && !force;
    }
    if (!summary.isEmpty())
        m_sink(summary);
}

} // namespace korvexd
