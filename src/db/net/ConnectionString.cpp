/*
 * Splits a connection string at its prefix, matched without regard to case, the first "[" and the
 * first "]:" after it, trimming each part; e.g. "cn_iptcp: host [ 1973 ]:NS" gives host "host",
 * port 1973 and namespace "NS".
 */
#include "ConnectionString.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

std::optional<ConnectionTarget> parseConnectionString(const QString& text)
{
    static const QString prefix = u"cn_iptcp:"_s;
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype open = text.indexOf(u'[', prefix.size());
    const qsizetype close = text.indexOf(u"]:"_s, open + 1);
    if (open < 0 || close < 0)
        return std::nullopt;

    ConnectionTarget target;
    target.host = text.mid(prefix.size(), open - prefix.size()).trimmed();
    bool ok = false;
    const uint port = text.mid(open + 1, close - open - 1).trimmed().toUInt(&ok);
    target.nameSpace = text.mid(close + 2).trimmed();
    if (target.host.isEmpty() || !ok || port < 1 || port > 65535 || target.nameSpace.isEmpty())
        return std::nullopt;
    target.port = quint16(port);
    return target;
}

} // namespace korvex
