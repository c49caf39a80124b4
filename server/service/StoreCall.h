#pragma once

#include "service/Service.h"
#include "store/StoreError.h"

#include <utility>

namespace korvexd {

// Runs work, which calls the store, and answers a failure of the store as the wire's
// StoreFailure with the store's description; every other error passes unchanged.
template <typename Work>
decltype(auto) callStore(Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const StoreError& error) {
        throw ServiceError(StoreFailure, error.description());
    }
}

} // namespace korvexd
