#pragma once

#include "ConnectionData.h"

#include <QString>

#include <optional>

namespace korvex {

// Connection data given on the command line as up to nine blank-separated fields:
// company, branch, user code, password, server, port, namespace, WJ and a ninth value.
struct SessionCommandLine {
    ConnectionData connection; // fields 1, 2, 5 to 8
    QString userCode;
    QString password;
    QString ninthField;

    // The fields with their defaults, or nothing when the line does not qualify: field 1
    // must be numeric and field 3 (the user code) at most 3 characters and not numeric.
    static std::optional<SessionCommandLine> parse(const QString& commandLine);
    // The section of a "login=Section" command line, or nothing for any other line.
    static std::optional<QString> loginProfile(const QString& commandLine);
};

} // namespace korvex
