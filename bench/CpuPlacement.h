#pragma once

#include <QString>
#include <QStringList>

#include <sched.h>
#include <unistd.h>

// The CPUs this process (and so every server it starts) may use, for a bench's first
// line: "1 of 2 online (pinned with taskset)". Run a bench under `taskset -c LIST` to place
// client and servers together.
inline QString allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return QStringLiteral("unknown");
    QStringList cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus << QString::number(cpu);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return QStringLiteral("%1 of %2 online (%3)")
        .arg(cpus.join(u','))
        .arg(online)
        .arg(cpus.size() == online ? QStringLiteral("unpinned") : QStringLiteral("pinned with taskset"));
}
