#pragma once

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// What the two programs of bench_startup share: the bench starts them with the monotonic
// clock's time of the start in KORVEX_BENCH_STARTED_NS; once the window shows what it
// should (ready() says so, polled by the event loop), it is painted once more at once, and
// the nanoseconds from the start print as the only line of standard output. The process
// then ends without tearing down: the end is no part of a start.
namespace startupclock {

inline long long nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

template <typename Ready>
void reportWhenReady(QWidget& window, Ready ready)
{
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, ready] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed() || !ready())
            return;
        window.repaint();
        const long long started = std::atoll(qgetenv("KORVEX_BENCH_STARTED_NS").constData());
        std::printf("%lld\n", nowNs() - started);
        std::fflush(stdout);
        ::_exit(0);
    });
    poll->start(0);
}

} // namespace startupclock
