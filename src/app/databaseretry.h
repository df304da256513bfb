#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QThread;
class QTimer;
class ResultsScreen;
class SchoolDatabase;

// Kiosk start-up without a dialog: a worker thread checks that the database Config.ini names
// can be reached (a throw-away connection, or the file's presence), the real connection opens on
// the main thread only once it can, and the check runs again every Retry Seconds until the
// database opens. The screen keeps taking keys meanwhile and its status line says why it waits.
class DatabaseRetry : public QObject
{
    Q_OBJECT

public:
    // Takes appDir, returns why the database cannot be reached, or nothing. Runs in a worker.
    using Probe = std::function<QString(const QString &appDir)>;

    DatabaseRetry(SchoolDatabase &schoolDb, ResultsScreen &screen, QObject *parent = nullptr);
    // Waits for a check still running.
    ~DatabaseRetry() override;

    void setProbe(Probe probe) { m_probe = std::move(probe); }
    void start();
    bool isConnected() const { return m_connected; }
    int attempts() const { return m_attempts; }

    static QString probeDatabase(const QString &appDir);
    // probeDatabase, with Config.ini named first when it exists but gave nothing.
    static QString probeWithSettings(const QString &appDir);
    static QString connectingText(const QString &reason, int retrySeconds);

signals:
    void connected();

private:
    void attempt();
    void probed(const QString &failure);
    void openForReal();
    void waitAgain(const QString &failure);

    SchoolDatabase &m_schoolDb;
    ResultsScreen &m_screen;
    Probe m_probe;
    QTimer *m_timer;
    QThread *m_worker = nullptr;
    QString m_failure;
    int m_retrySeconds = 15;
    int m_attempts = 0;
    bool m_connected = false;
};
