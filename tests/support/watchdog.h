#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the test program when the code under it hangs, which is the fault some tests look for: a
// hung test would otherwise keep the whole suite waiting.
class Watchdog
{
public:
    explicit Watchdog(const char *what);
    ~Watchdog();

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
