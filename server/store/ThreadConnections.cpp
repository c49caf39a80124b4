#include "store/ThreadConnections.h"

#include "store/SqlConnection.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace korvexd {

struct ThreadConnections::Registry {
    Opener open;
    mutable std::mutex mutex;
    std::map<std::thread::id, std::unique_ptr<SqlConnection>> connections;

    // The entry leaves the map under the lock; the connection closes outside it.
    std::unique_ptr<SqlConnection> take(std::thread::id thread)
    {
        const std::lock_guard lock(mutex);
        const auto it = connections.find(thread);
        if (it == connections.end())
            return nullptr;
        std::unique_ptr<SqlConnection> connection = std::move(it->second);
        connections.erase(it);
        return connection;
    }
};

namespace {

// Lives once per thread: at the thread's end it closes the connections that thread
// opened in every store still alive.
class ThreadEnd final {
public:
    ~ThreadEnd()
    {
        const std::thread::id self = std::this_thread::get_id();
        for (const auto& weak : m_registries) {
            if (const auto registry = weak.lock())
                registry->take(self);
        }
    }
    void watch(const std::shared_ptr<ThreadConnections::Registry>& registry)
    {
        std::erase_if(m_registries, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : m_registries) {
            if (weak.lock() == registry)
                return;
        }
        m_registries.push_back(registry);
    }

private:
    std::vector<std::weak_ptr<ThreadConnections::Registry>> m_registries;
};

thread_local ThreadEnd threadEnd;

} // namespace

ThreadConnections::ThreadConnections(Opener open)
    : m_registry(std::make_shared<Registry>())
{
    m_registry->open = std::move(open);
}

ThreadConnections::~ThreadConnections()
{
    std::map<std::thread::id, std::unique_ptr<SqlConnection>> all;
    {
        const std::lock_guard lock(m_registry->mutex);
        all.swap(m_registry->connections);
    }
    // Connections of other threads close here: those threads are idle by contract,
    // and neither SQLite nor libpq ties a closed handle to its thread.
}

SqlConnection& ThreadConnections::current()
{
    const std::thread::id self = std::this_thread::get_id();
    {
        const std::lock_guard lock(m_registry->mutex);
        const auto it = m_registry->connections.find(self);
        if (it != m_registry->connections.end() && it->second->usable())
            return *it->second;
    }
    // None yet, or one that failed and does not answer: drop it (in this, its own
    // thread) and open another. Opening may wait for the network, so not under the lock.
    m_registry->take(self);
    std::unique_ptr<SqlConnection> fresh = m_registry->open();
    SqlConnection& connection = *fresh;
    {
        const std::lock_guard lock(m_registry->mutex);
        m_registry->connections[self] = std::move(fresh);
    }
    threadEnd.watch(m_registry);
    return connection;
}

int ThreadConnections::openCount() const
{
    const std::lock_guard lock(m_registry->mutex);
    return int(m_registry->connections.size());
}

} // namespace korvexd
