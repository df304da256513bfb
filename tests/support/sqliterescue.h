#pragma once

#include <QSqlDatabase>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Interrupts whatever an SQLite connection runs once a generous time has passed, so that a test
// of a statement that never ends fails instead of hanging when nothing else ends it.
class SqliteRescue
{
public:
    explicit SqliteRescue(const QSqlDatabase &database,
                          std::chrono::seconds after = std::chrono::seconds(60));
    ~SqliteRescue();
    SqliteRescue(const SqliteRescue &) = delete;
    SqliteRescue &operator=(const SqliteRescue &) = delete;

    bool hasInterrupted() const { return m_interrupted; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_interrupted{false};
    std::thread m_thread;
};
