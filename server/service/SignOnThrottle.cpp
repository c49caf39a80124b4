/*
 * Counts failed sign-on attempts per string key and turns runs of failures into growing waits,
 * held in one hash of entries. Callers ask waitMs before checking an attempt, then report its
 * outcome with failed, takeBack or succeeded. The key builders prefix each key, so capOf picks the
 * address cap by prefix. An entry's run goes stale after forgetAfterMs without a failure, and the
 * hash is pruned when a new key arrives while it is at least half full.
 */
#include "service/SignOnThrottle.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

SignOnThrottle::SignOnThrottle(Clock clock, Limits limits)
    : m_clock(std::move(clock))
    , m_limits(limits)
{
    // Without an injected clock, a timer started here measures milliseconds since construction;
    // the shared_ptr keeps it alive in every copy of the lambda.
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

QString SignOnThrottle::addressKey(const QString& address)
{
    return u"address:"_s + address;
}

QString SignOnThrottle::userKey(const QString& company, const QString& code, const QString& address)
{
    return u"user:"_s + company + u'|' + code + u'@' + address;
}

QString SignOnThrottle::lookupKey(const QString& company)
{
    return u"lookup:"_s + company;
}

QString SignOnThrottle::allLookupsKey()
{
    return u"lookup:*"_s;
}

qint64 SignOnThrottle::now() const
{
    return m_clock();
}

qint64 SignOnThrottle::capOf(const QString& key) const
{
    return key.startsWith(u"address:"_s) ? m_limits.maxAddressDelayMs : m_limits.maxUserDelayMs;
}

void SignOnThrottle::forgetOld(qint64 time)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (time - it->lastFailure >= m_limits.forgetAfterMs && time >= it->blockedUntil)
            it = m_entries.erase(it);
        else
            ++it;
    }
    // Evicts the entry with the oldest last failure, one linear scan each, until an insert stays
    // below maxKeys, even if that entry is still blocked.
    while (m_entries.size() >= m_limits.maxKeys) {
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.lastFailure < b.lastFailure; });
        m_entries.erase(oldest);
    }
}

qint64 SignOnThrottle::waitMs(const QString& key)
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return 0;
    return std::max<qint64>(0, it->blockedUntil - now());
}

int SignOnThrottle::failures(const QString& key)
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || now() - it->lastFailure >= m_limits.forgetAfterMs)
        return 0;
    return it->failures;
}

bool SignOnThrottle::failed(const QString& key)
{
    const qint64 time = now();
    auto it = m_entries.find(key);
    // A run older than forgetAfterMs restarts at zero before this failure is counted.
    if (it != m_entries.end() && time - it->lastFailure >= m_limits.forgetAfterMs)
        it->failures = 0;
    if (it == m_entries.end()) {
        if (m_entries.size() >= m_limits.maxKeys / 2)
            forgetOld(time);
        it = m_entries.insert(key, Entry{});
    }
    Entry& entry = *it;
    ++entry.failures;
    entry.lastFailure = time;
    const int beyond = entry.failures - m_limits.freeFailures;
    if (beyond <= 0)
        return false;
    // With the defaults (5 free, 1000 ms), failure 6 waits 1000 ms, 7 waits 2000 and 8 waits 4000.
    // A user key reaches its 30000 ms cap at failure 11 (32000 capped), and an address key reaches
    // its 300000 ms cap at failure 15 (512000 capped). The shift is held at 30 so it cannot
    // overflow.
    const qint64 delay = std::min(capOf(key), m_limits.firstDelayMs << std::min(beyond - 1, 30));
    entry.blockedUntil = time + delay;
    return beyond == 1;
}

void SignOnThrottle::takeBack(const QString& key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Example: taking back the failure that started the wait (6 back to 5) clears that wait.
    if (--it->failures <= 0)
        m_entries.erase(it);
    else if (it->failures <= m_limits.freeFailures)
        it->blockedUntil = 0; // within the free failures nothing waits
}

void SignOnThrottle::succeeded(const QString& key)
{
    // A success clears the key entirely, count and block alike.
    m_entries.remove(key);
}

} // namespace korvexd
