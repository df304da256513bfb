/*
 * Starts a thread that waits for the given time, then calls sqlite3_interrupt on the connection
 * unless the destructor signalled first.
 */
#include "sqliterescue.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

SqliteRescue::SqliteRescue(const QSqlDatabase &database, std::chrono::seconds after)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // Without a driver or a sqlite3* handle no thread starts and hasInterrupted() stays false.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    m_thread = std::thread([this, connection, after] {
        std::unique_lock lock(m_mutex);
        // The predicate wakes early on the destructor's notify and ignores spurious wakeups.
        if (m_done.wait_for(lock, after, [this] { return m_finished; }))
            return;
        m_interrupted = true;
        sqlite3_interrupt(connection);
    });
}

SqliteRescue::~SqliteRescue()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    // join waits for the thread, which holds this.
    if (m_thread.joinable())
        m_thread.join();
}
