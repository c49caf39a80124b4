#pragma once

#include <QString>

#include <functional>

namespace korvexd {

// Where the server's log lines go: one line per session start and end and per error.
// The network layer logs from its thread, the service from its workers: a sink must
// take lines from several threads at once.
using LogSink = std::function<void(const QString& line)>;

// Writes each line to stderr and flushes it; lines from several threads never
// interleave. A line starts with a time stamp unless stderr is the journal's stream
// (systemd's JOURNAL_STREAM names it), which stamps each line itself.
LogSink stderrLog();

// Whether stderr is the stream that JOURNAL_STREAM ("device:inode") names.
bool stderrIsJournal();

// Client-supplied text made fit for one log line: control characters (a line feed
// could forge further lines) become blanks, and beyond maxChars it is cut and marked,
// so a request of a megabyte cannot write a megabyte into the log.
QString logSafe(const QString& text, qsizetype maxChars = 300);

} // namespace korvexd
