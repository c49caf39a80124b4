#pragma once

#include <QString>

#include <optional>

namespace korvex {

// Where a connection string points: "cn_iptcp:" host "[" port "]:" namespace,
// e.g. "cn_iptcp:127.0.0.1[1973]:KORVEX".
struct ConnectionTarget {
    QString host;
    quint16 port = 0;
    QString nameSpace;
};

// nullopt when the text does not have that form (empty host or namespace, a port
// that is not a number from 1 to 65535).
std::optional<ConnectionTarget> parseConnectionString(const QString& text);

} // namespace korvex
