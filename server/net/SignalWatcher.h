#pragma once

#include <QList>
#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace korvexd {

// Turns SIGTERM/SIGINT into a Qt signal on the event loop. The signal handler only
// writes the signal number into a socket pair (all it may safely do); a
// QSocketNotifier reads it on the main thread. One instance per process.
class SignalWatcher final : public QObject {
    Q_OBJECT

public:
    explicit SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalWatcher() override;
    Q_DISABLE_COPY_MOVE(SignalWatcher)

    bool isValid() const { return m_notifier != nullptr; }

signals:
    void signalled(int signalNumber);

private:
    static void handle(int signalNumber);
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signalNumbers;
};

} // namespace korvexd
