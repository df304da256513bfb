#pragma once

#include <QObject>
#include <QString>

class QTimer;
class ResultsScreen;
class SessionWorker;
struct SessionStart;

// Kiosk start-up without a dialog: the session opens the database Config.ini names on its own
// thread, and tries again every Retry Seconds until it opens. The screen keeps taking keys
// meanwhile, and its status line says why it waits.
class DatabaseRetry : public QObject
{
    Q_OBJECT

public:
    DatabaseRetry(SessionWorker &session, ResultsScreen &screen, QObject *parent = nullptr);
    ~DatabaseRetry() override;

    void start();
    bool isConnected() const { return m_connected; }
    int attempts() const { return m_attempts; }

    static QString connectingText(const QString &reason, int retrySeconds);

signals:
    void connected();

private:
    void attempt();
    void opened(const SessionStart &start);
    void waitAgain(const QString &failure);

    SessionWorker &m_session;
    ResultsScreen &m_screen;
    QTimer *m_timer;
    int m_retrySeconds = 15;
    int m_attempts = 0;
    bool m_opening = false;
    bool m_connected = false;
};
