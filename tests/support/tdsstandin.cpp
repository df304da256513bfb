/*
 * Runs the Python TDS server over a SQLite file and connects the program's SQL Server settings to
 * it. unavailable() first checks for python3, QODBC and FreeTDS; start() writes the statement map
 * and an empty cue, launches the script and reads its port from the first stdout line.
 * writeConfig() or configure() then point the program at that port, and setCue() changes the
 * server's behaviour through a cue file it reads. stop() or the destructor ends the process.
 */
#include "tdsstandin.h"

#include "data/dbconnection.h"
#include "statementmap.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>

namespace {

QString python()
{
    // Empty when python3 is not on the search path.
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // Renamed into place, so the server never reads half a cue.
    QSaveFile file(path);
    // The write must return every byte and the commit must succeed; any short write fails the
    // whole call.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

// unixODBC names a driver it does not know with IM002 at once, before any network traffic.
bool freeTdsInstalled()
{
    // A fixed connection name serves the probe; it is removed before returning.
    const QString name = QStringLiteral("tds-standin-probe");
    bool installed = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        // Port 1 with a one-second login timeout only draws the driver manager's answer.
        db.setDatabaseName(QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1,1;TDS_Version=7.4;"));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=1"));
        // Only a failed open whose error text and native code both lack IM002 counts as installed.
        if (!db.open())
            installed = !db.lastError().text().contains(QLatin1String("IM002")) &&
                        !db.lastError().nativeErrorCode().contains(QLatin1String("IM002"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return installed;
}

} // namespace

TdsStandIn::TdsStandIn(const QString &sqlitePath)
    : m_sqlitePath(sqlitePath)
{}

TdsStandIn::~TdsStandIn()
{
    stop();
}

QString TdsStandIn::unavailable()
{
    // Checks run in order and the first missing piece is returned.
    if (python().isEmpty())
        return QStringLiteral("python3 is not installed");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return QStringLiteral("Qt's ODBC driver is not installed");
    if (!freeTdsInstalled())
        return QStringLiteral("the FreeTDS ODBC driver is not installed");
    return {};
}

bool TdsStandIn::start()
{
    // Stopping first lets start() be called again on a running server.
    stop();
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    const QString mapPath = m_dir.filePath(QStringLiteral("statements.json"));
    if (!writeFile(mapPath, QJsonDocument(StatementMap::build()).toJson())) {
        m_error = QStringLiteral("cannot write ") + mapPath;
        return false;
    }
    // Writes an empty cue, so the cue file exists before the server starts.
    setCue(Cue::None);
    // RD_TDS_STANDIN_LOG keeps the request log where a developer can read it after the test.
    m_logPath = qEnvironmentVariable("RD_TDS_STANDIN_LOG", m_dir.filePath(QStringLiteral("log")));
    m_process.setProgram(python());
    m_process.setArguments(
        {QStringLiteral(RD_TDS_STANDIN_SCRIPT), QStringLiteral("--database"), m_sqlitePath,
         QStringLiteral("--user"), User, QStringLiteral("--password"), Password,
         QStringLiteral("--database-name"), DatabaseName, QStringLiteral("--map"), mapPath,
         QStringLiteral("--cue"), m_dir.filePath(QStringLiteral("cue")), QStringLiteral("--log"),
         m_logPath, QStringLiteral("--exit-with-stdin")});
    // The script's stderr goes straight to the test's stderr, while stdout is kept for the
    // handshake line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    // Reads until a newline arrives, ten seconds pass or the process ends, whichever comes first.
    while (!line.contains('\n') && !deadline.hasExpired() &&
           m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(int(deadline.remainingTime()));
        line += m_process.readAllStandardOutput();
    }
    const QList<QByteArray> words = line.trimmed().split(' ');
    // The line must be exactly two words, "LISTENING" and a positive port; "LISTENING 51234\n"
    // yields port 51234.
    if (words.size() != 2 || words.first() != "LISTENING" || words.last().toInt() <= 0) {
        m_error = QStringLiteral("the stand-in server did not start: %1 %2")
                      .arg(m_process.errorString(), QString::fromUtf8(line));
        // The partly started process is ended, so a failed start leaves nothing running.
        stop();
        return false;
    }
    m_port = words.last().toInt();
    return true;
}

void TdsStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing stdin is the end --exit-with-stdin watches; terminate follows, then kill if five
    // seconds pass.
    m_process.closeWriteChannel();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_port = 0;
}

QString TdsStandIn::server() const
{
    // Host and port joined by a comma, the form FreeTDS takes for a server.
    return QStringLiteral("127.0.0.1,%1").arg(m_port);
}

void TdsStandIn::writeConfig(const QString &dir) const
{
    const QString text = QStringLiteral("[Database]\r\nProvider=MSSQL\r\n[MSSQL]\r\n"
                                        "Database Server=%1\r\nDatabase Name=%2\r\n"
                                        "User ID=%3\r\nPassword=%4\r\nODBC Driver=%5\r\n")
                             .arg(server(), DatabaseName, User, Password, Driver);
    // Readable by its owner only, as a school's should be with a password in it.
    QFile file(dir + QStringLiteral("/Config.ini"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Permissions are set on the open file before the password is written.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text.toUtf8());
    }
}

void TdsStandIn::configure(DbConnection &connection) const
{
    // Same values as writeConfig() writes, set directly on the connection.
    connection.setProvider(DbConnection::Provider::SqlServer);
    connection.setOdbcDriver(Driver);
    connection.setServer(server());
    connection.setDatabaseName(DatabaseName);
    connection.setUsername(User);
    connection.setPassword(Password);
}

void TdsStandIn::setCue(Cue cue, const QString &table)
{
    // Indexed by the Cue value, so this order must match the enum's exactly.
    static const char *const words[] = {"",       "stall",       "stall-table",     "drop",
                                        "refuse", "stall-login", "drop-then-stall", "drop-table"};
    QByteArray text(words[int(cue)]);
    // Only the two table cues carry a name: StallTable with "VRegPP1" writes "stall-table
    // VRegPP1".
    if (cue == Cue::StallTable || cue == Cue::DropTable)
        text += ' ' + table.toUtf8();
    writeFile(m_dir.filePath(QStringLiteral("cue")), text);
}

QString TdsStandIn::cueText() const
{
    QFile file(m_dir.filePath(QStringLiteral("cue")));
    // Empty when the file is missing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString TdsStandIn::log() const
{
    QFile file(m_logPath);
    // The whole log as one string, or empty when it cannot be read.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
