/*
 * Its thread waits 60 seconds for the destructor's signal, else prints a test failure naming what
 * and exits at once.
 */
#include "watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

Watchdog::Watchdog(const char *what)
    : m_thread([this, what] {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; })) {
            std::fprintf(stderr, "FAIL!  : %s did not return\n", what);
            // _Exit ends the process without destructors or atexit handlers, which a hung thread
            // could block.
            std::_Exit(1);
        }
    })
{}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
}
