#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Cancels a statement from another thread once its deadline passes, for drivers that do not end
// a statement at the time-out they were given. One statement at a time; the thread starts with
// the first one.
class StatementWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    StatementWatchdog();
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog &) = delete;
    StatementWatchdog &operator=(const StatementWatchdog &) = delete;

    // cancel runs on the watchdog's thread, never after disarm() returned.
    void arm(Clock::time_point deadline, std::function<void()> cancel);
    // True when cancel ran for the statement armed last.
    bool disarm();

private:
    void watch();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Clock::time_point> m_deadline;
    std::function<void()> m_cancel;
    bool m_fired = false;
    bool m_stopping = false;
    std::thread m_thread;
};
