#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// One database connection per thread for a store that several threads call at once.
// A QSqlDatabase may only be used in the thread that opened it, so each thread gets its
// own, opened on its first call. It is closed in that thread when the thread ends, or
// when the ThreadConnections go (the store is destroyed), whichever comes first.
namespace korvexd {

class SqlConnection;

class ThreadConnections final {
public:
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    explicit ThreadConnections(Opener open);
    ~ThreadConnections(); // no other thread may still be inside a call
    Q_DISABLE_COPY_MOVE(ThreadConnections)

    // The calling thread's connection, opened on first use. A connection that failed
    // and no longer answers is replaced by a fresh one here, so a store call after the
    // database came back reconnects by itself. Throws StoreError when
    // the database cannot be reached.
    SqlConnection& current();

    // Connections open now, one per thread that has called and not yet ended.
    int openCount() const;

    struct Registry;

private:
    std::shared_ptr<Registry> m_registry;
};

} // namespace korvexd
