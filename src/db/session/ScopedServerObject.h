#pragma once

#include "cacheapi.h"

#include <memory>

namespace korvex {

// A server object or result set that is closed ("sys_close", errors ignored) when the
// scope is left, also by an error, so no server-side instance is left behind.
template <typename T> class ScopedServerObject final {
public:
    explicit ScopedServerObject(std::unique_ptr<T> object)
        : m_object(std::move(object))
    {
    }
    ~ScopedServerObject() { cacheapi::CloseServerObject(m_object); }
    ScopedServerObject(const ScopedServerObject&) = delete;
    ScopedServerObject& operator=(const ScopedServerObject&) = delete;

    T* operator->() const { return m_object.get(); }
    T& operator*() const { return *m_object; }
    T* get() const { return m_object.get(); }
    void close() { cacheapi::CloseServerObject(m_object); }

private:
    std::unique_ptr<T> m_object;
};

} // namespace korvex
