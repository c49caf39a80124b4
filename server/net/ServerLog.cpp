#include "ServerLog.h"

#include <QDateTime>

#include <cstdio>

namespace korvexd {

LogSink stderrLog()
{
    return [](const QString& line) {
        const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + " korvexd: "
            + line.toUtf8() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    };
}

} // namespace korvexd
