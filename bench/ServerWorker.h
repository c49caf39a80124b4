#pragma once

#include <QObject>
#include <QThread>

#include <functional>

// Runs a server object on a thread of its own, so the measuring thread can block.
template <typename T>
class Worker final {
public:
    explicit Worker(std::function<T*()> make)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_context, [&] { m_object = make(); }, Qt::BlockingQueuedConnection);
    }
    ~Worker()
    {
        QMetaObject::invokeMethod(m_context, [this] { delete m_object; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    Q_DISABLE_COPY_MOVE(Worker)

    T* operator->() const { return m_object; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    T* m_object = nullptr;
};
