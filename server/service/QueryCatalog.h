#pragma once

#include "service/Demand.h"
#include "service/RowsResultSet.h"

#include <memory>
#include <optional>

namespace korvexd {

class Store;

// A served class query, declared with what the gate checks: who may run it and which
// of its parameters names the company (NoCompany: none).
struct ServedQuery {
    Access access;
    qsizetype company;
    std::unique_ptr<ServiceResultSet> rows;
};

// The class queries served, by class and query name; nullopt when there is no such query.
std::optional<ServedQuery> createQuery(const std::shared_ptr<Store>& store, const QString& className,
    const QString& queryName);

} // namespace korvexd
