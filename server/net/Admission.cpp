/*
 * Counts accepted connections and slot-holding sessions, and keeps the connections still before
 * their hello by id (oldest first) and by address. admit always takes the newcomer, pushing one
 * out through makeRoom when a limit is reached. greet moves a waiting connection into a session
 * slot, and ended and releaseSlot undo the counts.
 */
#include "Admission.h"

#include <algorithm>

namespace korvexd {

// At least one waiting place in all and per address, so a full allowance always holds a connection
// for makeRoom to push out.
Admission::Admission(int maxSessions, int maxWaiting, int maxWaitingPerAddress)
    : m_maxSessions(maxSessions)
    , m_maxWaiting(std::max(1, maxWaiting))
    , m_maxWaitingPerAddress(std::max(1, maxWaitingPerAddress))
{
}

std::optional<Admission::Waiting> Admission::admit(quint64 id, const QString& address, NetworkLoop* loop)
{
    const std::lock_guard lock(m_mutex);
    std::optional<Waiting> pushedOut = makeRoom(address);
    m_waiting.emplace(id, Waiting{id, address, loop});
    m_waitingByAddress[address].insert(id);
    ++m_connections;
    return pushedOut;
}

// The address at its own limit gives up its oldest; else, when the allowance is full in
// all, the address that waits with the most (of those, the one waiting longest).
std::optional<Admission::Waiting> Admission::makeRoom(const QString& address)
{
    auto crowded = m_waitingByAddress.find(address);
    if (crowded == m_waitingByAddress.end() || int(crowded->second.size()) < m_maxWaitingPerAddress) {
        if (int(m_waiting.size()) < m_maxWaiting)
            return std::nullopt;
        // Example: 2 per address and 5 in all, with A waiting as {3,7} and B as {4,5,9}. A new
        // connection from A pushes out 3. One from C, with 5 waiting, picks B for holding the most
        // and pushes out 4.
        crowded = m_waitingByAddress.begin();
        for (auto it = m_waitingByAddress.begin(); it != m_waitingByAddress.end(); ++it) {
            const size_t most = crowded->second.size();
            if (it->second.size() > most || (it->second.size() == most && *it->second.begin() < *crowded->second.begin()))
                crowded = it;
        }
    }
    const auto oldest = m_waiting.find(*crowded->second.begin());
    Waiting pushedOut = oldest->second;
    forget(oldest);
    return pushedOut;
}

void Admission::forget(std::map<quint64, Waiting>::iterator it)
{
    const auto byAddress = m_waitingByAddress.find(it->second.address);
    // An address whose last id goes loses its entry, so every set makeRoom sees is non-empty and
    // its begin() is valid.
    byAddress->second.erase(it->first);
    if (byAddress->second.empty())
        m_waitingByAddress.erase(byAddress);
    m_waiting.erase(it);
}

Admission::Greeting Admission::greet(quint64 id)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return Greeting::PushedOut;
    // Refused here, the connection stays in m_waiting and keeps counting against the allowance.
    if (m_sessions >= m_maxSessions)
        return Greeting::SessionsFull;
    forget(it);
    ++m_sessions;
    return Greeting::Admitted;
}

void Admission::releaseSlot()
{
    const std::lock_guard lock(m_mutex);
    --m_sessions;
}

void Admission::ended(quint64 id)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_waiting.find(id); it != m_waiting.end())
        forget(it);
    --m_connections;
}

int Admission::connections() const
{
    const std::lock_guard lock(m_mutex);
    return m_connections;
}

int Admission::sessions() const
{
    const std::lock_guard lock(m_mutex);
    return m_sessions;
}

int Admission::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_waiting.size());
}

} // namespace korvexd
