/*
 * Raises the soft limit of open files to the hard limit when it is lower, then compares the result
 * with wanted. If setrlimit fails, the old limit stays, and its error is added to the warning
 * text.
 */
#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

QString raiseDescriptorLimit(qint64 wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return u"cannot read the limit of open files: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
    QString problem;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
        else
            problem = u" (raising it failed: %1)"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // RLIM_INFINITY means no limit, so no warning is given; a limit of 4096 against a wanted 10000
    // returns the warning naming 4096.
    if (limit.rlim_cur != RLIM_INFINITY && qint64(limit.rlim_cur) < wanted) {
        return u"warning: only %1 open files allowed%2, fewer than the %3 the session limits need; "
               "raise the hard limit (ulimit -Hn) or lower --max-sessions"_s.arg(qint64(limit.rlim_cur))
            .arg(problem)
            .arg(wanted);
    }
    return {};
}

} // namespace korvexd
