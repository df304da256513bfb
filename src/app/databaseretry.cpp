/*
 * Gets a kiosk from start-up to an open SchoolDatabase without blocking the interface. start calls
 * attempt, which runs the probe on a QThread. The thread posts its result back to the main thread
 * through probed. On success, openForReal makes the real connection. On failure, waitAgain shows
 * the reason and arms a single-shot timer that calls attempt again. m_worker being non-null marks
 * a probe in flight. Config.ini is re-read on each round, so edits take effect without a restart.
 */
#include "app/databaseretry.h"

#include "app/resultsapplication.h"
#include "data/dbconnection.h"
#include "data/displaysettings.h"
#include "data/schooldatabase.h"
#include "display/resultsscreen.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

QString workingDir()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

DisplaySettings readSettings(const QString &appDir)
{
    return DisplaySettings::read(SchoolDatabase::joinPath(appDir, QStringLiteral("Config.ini")));
}

} // namespace

// m_probe defaults to probeWithSettings, and setProbe can replace it. The timer is single-shot, so
// each new attempt depends on a failure restarting it.
DatabaseRetry::DatabaseRetry(SchoolDatabase &schoolDb, ResultsScreen &screen, QObject *parent)
    : QObject(parent)
    , m_schoolDb(schoolDb)
    , m_screen(screen)
    , m_probe(&DatabaseRetry::probeWithSettings)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("DatabaseRetry"));
    m_timer->setObjectName(QStringLiteral("RetryTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DatabaseRetry::attempt);
}

// Waiting before the delete keeps the probe thread, whose lambda captured this, from running past
// the object's lifetime.
DatabaseRetry::~DatabaseRetry()
{
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void DatabaseRetry::start()
{
    // The retry interval is read before the first attempt, so the very first failure message
    // already shows the current interval.
    m_retrySeconds = readSettings(workingDir()).kioskRetrySeconds;
    m_screen.setWaitingForDatabase(true);
    // No placeholder captions while there is nothing to show.
    m_screen.clearDisplay();
    m_screen.setStatus(connectingText(QString(), m_retrySeconds));
    attempt();
}

// With reason "timeout" and 15 seconds, the result is the connecting text followed by "timeout
// (ลองใหม่ทุก 15 วินาที)". An empty reason gives the bare connecting text, as start uses.
QString DatabaseRetry::connectingText(const QString &reason, int retrySeconds)
{
    const QString connecting = QStringLiteral("กำลังเชื่อมต่อฐานข้อมูล…");
    if (reason.isEmpty())
        return connecting;
    return QStringLiteral("%1 %2 (ลองใหม่ทุก %3 วินาที)")
        .arg(connecting, ResultsScreen::oneLine(reason))
        .arg(retrySeconds);
}

// The check may take as long as a login times out: never on the main thread.
void DatabaseRetry::attempt()
{
    // Both start and the timer land here. The guard stops a second probe from starting while one
    // runs, and stops all probing once connected.
    if (m_worker || m_connected)
        return;
    ++m_attempts;
    const QString appDir = workingDir();
    // The lambda captures copies of appDir and the probe, so the worker never reads m_probe while
    // setProbe might replace it.
    const Probe probe = m_probe;
    m_worker = QThread::create([this, appDir, probe] {
        const QString failure = probe(appDir);
        // The call is queued to this object's thread, so probed and everything after it run on the
        // main thread.
        QMetaObject::invokeMethod(
            this, [this, failure] { probed(failure); }, Qt::QueuedConnection);
    });
    m_worker->setObjectName(QStringLiteral("DatabaseProbe"));
    m_worker->start();
}

void DatabaseRetry::probed(const QString &failure)
{
    // The thread's function has posted its result and is ending. Waiting makes the delete sound,
    // and clearing m_worker lets the next attempt start.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    if (!failure.isEmpty()) {
        waitAgain(failure);
        return;
    }
    openForReal();
}

// The database answered a moment ago: opening it here takes no longer than the check did.
void DatabaseRetry::openForReal()
{
    m_failure.clear();
    // While open runs, the handler records any failure it is given and answers false. That
    // recorded text is what goes on the status line.
    m_schoolDb.setRecoveryHandler([this](const QString &failure) {
        m_failure = failure;
        return false;
    });
    try {
        m_schoolDb.open();
    } catch (...) {
        // A failure already recorded by the handler takes precedence over the message of the
        // exception that followed it.
        if (m_failure.isEmpty())
            m_failure = ResultsApplication::messageOf(std::current_exception());
    }
    // The handler is removed so later calls cannot reach this lambda.
    m_schoolDb.setRecoveryHandler({});
    if (m_failure.isEmpty() && !m_schoolDb.connection()->isConnected())
        m_failure = QStringLiteral("เปิดฐานข้อมูลไม่ได้");
    if (!m_failure.isEmpty()) {
        waitAgain(m_failure);
        return;
    }
    // m_connected is set before the signal, so listeners see isConnected as true and no further
    // attempt runs.
    m_connected = true;
    m_screen.databaseOpened();
    emit connected();
}

void DatabaseRetry::waitAgain(const QString &failure)
{
    // Each failure re-reads Retry Seconds. For example, a value of 15 arms the timer for 15000 ms.
    m_retrySeconds = readSettings(workingDir()).kioskRetrySeconds;
    m_screen.setStatus(connectingText(failure, m_retrySeconds));
    m_timer->start(m_retrySeconds * 1000);
}

// A missing file is named without opening anything: SQLite would create an empty one.
QString DatabaseRetry::probeDatabase(const QString &appDir)
{
    const DisplaySettings settings = readSettings(appDir);
    // A new connection is made for each probe and closed before returning, so the probe never
    // touches m_schoolDb.
    DbConnection connection;
    connection.setTimeoutSeconds(settings.statementTimeoutSeconds);
    if (settings.usesDatabaseFile()) {
        const QString file = SchoolDatabase::resolveDatabaseFile(appDir, settings.databaseFile);
        if (!QFileInfo::exists(file))
            return QStringLiteral("ไม่พบไฟล์ฐานข้อมูล %1").arg(file);
        connection.setProviderName(DbConnection::AccessProvider);
        connection.setDatabaseName(file);
        connection.setPassword(settings.databasePassword);
    } else {
        connection.setProviderName(DbConnection::SqlServerProvider);
        connection.setServer(settings.server);
        connection.setDatabaseName(settings.databaseName);
        connection.setUsername(settings.userId);
        connection.setPassword(settings.password);
        connection.setOdbcDriver(settings.odbcDriver);
    }
    // Opening and then closing at once only proves the database can be reached. An exception
    // becomes its what() text, read as UTF-8.
    try {
        connection.open();
        connection.close();
        return QString();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// As the school database says it: a Config.ini that gave nothing is the fault to mend first,
// not the default database file it led to.
QString DatabaseRetry::probeWithSettings(const QString &appDir)
{
    // Config.ini is read a second time here. If the probe succeeds, a bad Config.ini goes
    // unreported. If both fail, the result has the form "<fileProblem> จึงใช้ค่าเริ่มต้น:
    // <failure>".
    const QString failure = probeDatabase(appDir);
    const DisplaySettings settings = readSettings(appDir);
    if (failure.isEmpty() || !settings.fileFailed())
        return failure;
    return settings.fileProblem() + QStringLiteral(" จึงใช้ค่าเริ่มต้น: ") + failure;
}
