/*
 * Runs a cancel callback on a background thread once an armed deadline passes. arm() stores the
 * deadline and callback and wakes the thread; disarm() clears them and reports whether the
 * callback ran. The destructor sets m_stopping and joins the thread; all of this state is shared
 * under m_mutex.
 */
#include "data/statementwatchdog.h"

StatementWatchdog::StatementWatchdog() = default;

StatementWatchdog::~StatementWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StatementWatchdog::arm(Clock::time_point deadline, std::function<void()> cancel)
{
    {
        std::lock_guard lock(m_mutex);
        m_deadline = deadline;
        m_cancel = std::move(cancel);
        m_fired = false;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
    }
    m_wake.notify_all();
}

bool StatementWatchdog::disarm()
{
    std::lock_guard lock(m_mutex);
    m_deadline.reset();
    m_cancel = nullptr;
    return m_fired;
}

// The cancel runs under the lock, so disarm() waits for one that has begun.
void StatementWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_deadline) {
            m_wake.wait(lock);
            continue;
        }
        // A notify from arm(), disarm() or the destructor restarts the loop with the current
        // deadline.
        if (m_wake.wait_until(lock, *m_deadline) != std::cv_status::timeout)
            continue;
        // Checked again because disarm() may have cleared it just as the wait timed out.
        if (m_deadline && Clock::now() >= *m_deadline) {
            m_deadline.reset();
            m_fired = true;
            if (m_cancel)
                m_cancel();
        }
    }
}
