#pragma once

#include <QString>

namespace korvexd {

// Every session costs a file descriptor. Raises the process's soft limit of open files
// to its hard limit and answers a warning for the log when even that is below `wanted`
// (empty when all is well).
QString raiseDescriptorLimit(qint64 wanted);

} // namespace korvexd
