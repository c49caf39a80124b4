#pragma once

#include "service/RowsResultSet.h"

#include <memory>

namespace korvexd {

struct SessionContext;

// The class queries served, by class and query name; null when there is no such query.
std::unique_ptr<ServiceResultSet> createQuery(const std::shared_ptr<SessionContext>& session,
    const QString& className, const QString& queryName);

} // namespace korvexd
