#include "app/databaseretry.h"

#include "data/displaysettings.h"
#include "data/oneline.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"

#include <QTimer>

namespace {

int retrySeconds()
{
    return DisplaySettings::read(DisplaySettings::configPathIn(DisplaySettings::workingDirectory()))
        .kioskRetrySeconds;
}

} // namespace

DatabaseRetry::DatabaseRetry(SessionWorker &session, ResultsScreen &screen, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_screen(screen)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("DatabaseRetry"));
    m_timer->setObjectName(QStringLiteral("RetryTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DatabaseRetry::attempt);
    connect(&m_session, &SessionWorker::opened, this, &DatabaseRetry::opened);
}

DatabaseRetry::~DatabaseRetry() = default;

void DatabaseRetry::start()
{
    m_retrySeconds = retrySeconds();
    m_screen.setWaitingForDatabase(true);
    // No placeholder captions while there is nothing to show.
    m_screen.clearDisplay();
    m_screen.setStatus(connectingText(QString(), m_retrySeconds));
    attempt();
}

QString DatabaseRetry::connectingText(const QString &reason, int retrySeconds)
{
    const QString connecting = QStringLiteral("กำลังเชื่อมต่อฐานข้อมูล…");
    if (reason.isEmpty())
        return connecting;
    return QStringLiteral("%1 %2 (ลองใหม่ทุก %3 วินาที)")
        .arg(connecting, oneLine(reason))
        .arg(retrySeconds);
}

// The open runs on the session's thread, bounded by the login time-out.
void DatabaseRetry::attempt()
{
    if (m_opening || m_connected)
        return;
    ++m_attempts;
    m_opening = true;
    m_session.open();
}

void DatabaseRetry::opened(const SessionStart &start)
{
    if (!m_opening)
        return;
    m_opening = false;
    // A school record that cannot be read yet (a locked database) is waited for as well.
    if (!start.isConnected() || !start.schoolFailure.isEmpty()) {
        waitAgain(start.isConnected() ? start.schoolFailure : start.connectFailure);
        return;
    }
    m_connected = true;
    m_screen.databaseOpened(start);
    emit connected();
}

void DatabaseRetry::waitAgain(const QString &failure)
{
    m_retrySeconds = retrySeconds();
    m_screen.setStatus(connectingText(failure, m_retrySeconds));
    m_timer->start(m_retrySeconds * 1000);
}
