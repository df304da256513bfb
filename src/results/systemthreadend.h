#pragma once

#include <QDeadlineTimer>

// The very end of a thread as the operating system sees it. On Windows QThread::wait() returns
// once run() is over, while the thread still runs the libraries' per-thread clean-up; a process
// that ends in that moment kills it there and can hang in its own clean-up. Elsewhere Qt's wait
// is enough, and this waits for nothing.
class SystemThreadEnd
{
public:
    SystemThreadEnd() = default;
    SystemThreadEnd(const SystemThreadEnd &) = delete;
    SystemThreadEnd &operator=(const SystemThreadEnd &) = delete;
    ~SystemThreadEnd();

    // On the thread to wait for, once.
    void captureCurrentThread();
    // On any other thread: true once the thread has ended, or when there is nothing to wait for.
    bool wait(QDeadlineTimer deadline);

private:
    void *m_handle = nullptr;
};
