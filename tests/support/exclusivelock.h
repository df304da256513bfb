#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <optional>

// Another program's write lock on an SQLite database, held from construction until release()
// or destruction.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString &path)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        database.setDatabaseName(path);
        if (!database.open()) {
            m_error = database.lastError().text();
            return;
        }
        m_query.emplace(database);
        m_held = m_query->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (!m_held)
            m_error = m_query->lastError().text();
    }
    ~ExclusiveLock()
    {
        release();
        m_query.reset();
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

    bool isHeld() const { return m_held; }
    QString error() const { return m_error; }

    // Lets go of the lock; false when it was not held or could not be let go.
    bool release()
    {
        if (!m_held)
            return false;
        m_held = false;
        return m_query->exec(QStringLiteral("ROLLBACK"));
    }

private:
    static inline const QString Name = QStringLiteral("locker");
    std::optional<QSqlQuery> m_query;
    bool m_held = false;
    QString m_error;
};
