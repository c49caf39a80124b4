/*
 * Turns POSIX signals into the Qt signal signalled: the handler writes each signal number as one
 * byte into a socket pair, and a notifier on the event loop reads it back and emits it. The pair
 * lives at file scope, so the handler reaches it without the object.
 */
#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvexd {

namespace {

int pipeFds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

} // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and signalled is never emitted.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeFds) != 0)
        return;
    // A full pipe must never block the handler; the signal is already pending then.
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);

    m_notifier = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readSignal);

    struct sigaction action {};
    action.sa_handler = &SignalWatcher::handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers) {
        ::sigaction(signalNumber, &action, nullptr);
        m_signalNumbers.append(signalNumber);
    }
}

SignalWatcher::~SignalWatcher()
{
    // Handlers are reset before the descriptors close, so no late signal writes to a closed one.
    for (int signalNumber : std::as_const(m_signalNumbers))
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalWatcher::handle(int signalNumber)
{
    // errno is restored so the interrupted code sees its own value after write.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(pipeFds[0], &byte, 1);
    errno = savedErrno;
}

void SignalWatcher::readSignal()
{
    unsigned char byte = 0;
    // One byte per activation; if more are queued, the notifier fires again for them.
    if (::read(pipeFds[1], &byte, 1) == 1)
        emit signalled(byte);
}

} // namespace korvexd
