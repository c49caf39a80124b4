/*
 * Looks programs up on the search path, starts them detached and reads XDG_CURRENT_DESKTOP, each
 * through one Qt call.
 */
#include "QtSystemPrograms.h"

#include <QProcess>
#include <QStandardPaths>

namespace korvex {

QString QtSystemPrograms::findExecutable(const QString& name) const
{
    return QStandardPaths::findExecutable(name);
}

bool QtSystemPrograms::start(const QString& program, const QStringList& arguments)
{
    // An empty name fails here without reaching QProcess.
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

QString QtSystemPrograms::desktop() const
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP");
}

} // namespace korvex
