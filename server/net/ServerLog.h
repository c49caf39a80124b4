#pragma once

#include <QString>

#include <functional>

namespace korvexd {

// Where the server's log lines go: one line per session start and end and per error.
using LogSink = std::function<void(const QString& line)>;

// Writes each line with a time stamp to stderr and flushes it.
LogSink stderrLog();

} // namespace korvexd
