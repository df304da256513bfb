#pragma once

#include "data/dbquery.h"
#include "data/displaysettings.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class DbConnection;

// The school database: owns the one connection, reads Config.ini, the system parameters and the
// school record. It knows no widgets; what happens when the database cannot be opened is
// decided by the recovery function the start-up code hands in.
class SchoolDatabase : public QObject
{
    Q_OBJECT

public:
    // Called with the failure's message after a failed open (it says first when Config.ini is
    // missing or unreadable, and names a missing database file); true asks for a new attempt with
    // Config.ini read again, false gives up (the handler requests the end of the program).
    using RecoveryHandler = std::function<bool(const QString &failure)>;
    using Clock = std::function<QDate()>;

    explicit SchoolDatabase(QObject *parent = nullptr);
    ~SchoolDatabase() override;

    void setRecoveryHandler(RecoveryHandler handler) { m_recover = std::move(handler); }
    void setClock(Clock clock) { m_today = std::move(clock); }

    void open();
    void connectDatabase();
    void applyConnectionSettings();
    QString readParam(int paramId, int paramIndex);
    // Reads the school record: the name and the term starts the academic year follows.
    void loadSchoolInfo();
    bool isSchoolLoaded() const { return m_schoolLoaded; }

    // Before a lookup, mends what start-up or time left behind: connects again when the
    // connection failed or the database file at the path is no longer the one open, reads the
    // school record when it could not be read, and works the academic year out again when the
    // date changed. Throws DatabaseError when the database still cannot be reached.
    void prepareLookup();
    // Runs a lookup in one read transaction after prepareLookup (batched: on SQL Server the
    // lookup is one request and runs without one). A lookup that finds the connection gone runs
    // once more on a new connection; only a second failure goes on.
    void runLookup(const std::function<void()> &lookup, bool batched = false);
    // Opens the connection again with Config.ini read again; no recovery handler is asked.
    void reconnect();

    const QString &appDir() const { return m_appDir; }
    const QString &schoolName() const { return m_schoolName; }
    int currentYear() const { return m_currentYear; }
    QString configPath() const;
    // Config.ini as the last connection attempt read it.
    const DisplaySettings &settings() const { return m_settings; }

    DbConnection *connection() const { return m_connection; }

    // Joins a folder and a name with the platform's separator.
    static QString joinPath(const QString &dir, const QString &name);
    // A value with a backslash, or a path absolute on this platform, is used unchanged. Any
    // other value names a file in appDir.
    static QString resolveDatabaseFile(const QString &appDir, const QString &value);
    // Which academic year (Buddhist Era) a date falls in, given the school's term starts as
    // "dd/MM" texts; compared as texts, exactly as the school record is read.
    static int academicYear(const QDate &today, const QString &term1Date, const QString &term2Date);

signals:
    // The school record was read: the name and the year may be new.
    void schoolInfoLoaded();

private:
    bool openConnection(QString &failure);

    DbConnection *m_connection;
    DbQuery m_querySchool;
    DbQuery m_queryParam;
    RecoveryHandler m_recover;
    Clock m_today;

    DisplaySettings m_settings;
    QString m_appDir;
    QString m_schoolName;
    QString m_term1Date;
    QString m_term2Date;
    QDate m_yearDate; // the day the academic year was worked out for
    int m_currentYear = 0;
    bool m_schoolLoaded = false;
};
