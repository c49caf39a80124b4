#pragma once

#include "service/Service.h"
#include "store/StoreError.h"

#include <utility>

namespace korvexd {

// The wire's error number of a write the store refused.
inline int errorNumberOf(StoreRefusal::Reason reason)
{
    switch (reason) {
    case StoreRefusal::Reason::FilterExists:
        return FilterExists;
    case StoreRefusal::Reason::UnknownFilter:
        return UnknownFilter;
    case StoreRefusal::Reason::FilterChanged:
        return FilterChanged;
    case StoreRefusal::Reason::ImportRunning:
        return ImportRunning;
    case StoreRefusal::Reason::BadValue:
        break;
    }
    return BadArguments;
}

// Runs work, which calls the store, and answers a failure of the store as the wire's
// StoreFailure with the store's description, a refusal with the number of its reason;
// every other error passes unchanged.
template <typename Work>
decltype(auto) callStore(Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const StoreRefusal& refusal) {
        throw ServiceError(errorNumberOf(refusal.reason()), refusal.description());
    } catch (const StoreError& error) {
        throw ServiceError(StoreFailure, error.description());
    }
}

} // namespace korvexd
