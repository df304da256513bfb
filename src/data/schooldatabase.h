#pragma once

#include "data/displaysettings.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class DbConnection;
class DbQuery;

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
    void loadSchoolInfo();

    const QString &appDir() const { return m_appDir; }
    const QString &schoolName() const { return m_schoolName; }
    int currentYear() const { return m_currentYear; }
    QString configPath() const;
    // Config.ini as the last connection attempt read it.
    const DisplaySettings &settings() const { return m_settings; }

    DbConnection *connection() const { return m_connection; }
    DbQuery *schoolQuery() const { return m_querySchool; }
    DbQuery *paramQuery() const { return m_queryParam; }

    // Joins a folder and a name with the platform's separator.
    static QString joinPath(const QString &dir, const QString &name);
    // A value with a backslash, or a path absolute on this platform, is used unchanged. Any
    // other value names a file in appDir.
    static QString resolveDatabaseFile(const QString &appDir, const QString &value);
    static QString defaultOdbcDriver();
    // Which academic year (Buddhist Era) a date falls in, given the school's term starts as
    // "dd/MM" texts; compared as texts, exactly as the school record is read.
    static int academicYear(const QDate &today, const QString &term1Date, const QString &term2Date);

private:
    bool openConnection(QString &failure);

    DbConnection *m_connection;
    DbQuery *m_querySchool;
    DbQuery *m_queryParam;
    RecoveryHandler m_recover;
    Clock m_today;

    DisplaySettings m_settings;
    QString m_appDir;
    QString m_schoolName;
    int m_currentYear = 0;
};
