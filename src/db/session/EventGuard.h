#pragma once

#include <QString>

#include <functional>

namespace korvex {

class cacheapi;

// Every window event reaches its handler through this guard: an error that escapes
// the handler is shown in the database layer's error box under `operation` and the
// event ends there. No exception may travel back through Qt's signal emission or
// event dispatch (that is undefined behaviour); the application's own catch in
// notify() stays the last resort for code that bypasses a window.
class EventGuard final {
public:
    explicit EventGuard(cacheapi& api)
        : m_api(api)
    {
    }

    void run(const QString& operation, const std::function<void()>& handler) const;
    // The same for a handler that runs while its window paints (a list's row request):
    // the error box comes once the current event is over.
    void runLater(const QString& operation, const std::function<void()>& handler) const;
    // The handler wrapped for connect(): the returned callable runs it through run().
    std::function<void()> wrap(QString operation, std::function<void()> handler) const;

private:
    cacheapi& m_api;
};

} // namespace korvex
