#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/statements.h"
#include "demodatabase.h"
#include "openfailure.h"
#include "tdsstandin.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTemporaryDir>
#include <QTest>

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Long enough that a cancel sent a second after the statement's time-out lands inside Qt's
// diagnostics read of the failed statement.
const char *const DiagnosticsDelayMs = "1500";

int shimCount(const char *name)
{
    using Function = int (*)();
    const auto function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    return function ? function() : -1;
}

void resetShim()
{
    using Function = void (*)();
    if (const auto reset = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, "rd_odbc_shim_reset")))
        reset();
}

bool shimLoaded()
{
    return dlsym(RTLD_DEFAULT, "rd_odbc_shim_cancels") != nullptr;
}

SQLHANDLE statementHandle(const QSqlQuery &query)
{
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

} // namespace

// The SQL Server path, with the driver manager's cancel watched by a preloaded shim
// (odbcthreadshim): a statement on a connection is only ever cancelled from the thread that
// runs it, also when the server never answers and the driver's time-out has to end it.
class TestOdbcThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shimSeesCancelFromAnotherThread();
    void stalledStatementIsNeverCancelledFromElsewhere_data();
    void stalledStatementIsNeverCancelledFromElsewhere();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TdsStandIn> m_server;
};

void TestOdbcThreads::initTestCase()
{
    QVERIFY2(shimLoaded(), "odbcthreadshim is not preloaded");
    if (const QString why = TdsStandIn::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(m_dir.isValid());
    DemoOptions options;
    options.students = 5;
    options.today = QDate(2026, 12, 13);
    const QString database = m_dir.filePath(QStringLiteral("school.sqlite"));
    createDemoDatabase(database, options);
    m_server = std::make_unique<TdsStandIn>(database);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestOdbcThreads::cleanupTestCase()
{
    m_server.reset();
}

// The shim counts what it should: a cancel of an idle statement from another thread.
void TestOdbcThreads::shimSeesCancelFromAnotherThread()
{
    DbConnection connection;
    m_server->configure(connection);
    QCOMPARE(openFailure(connection), QString());
    QSqlQuery query(connection.sqlDatabase());
    QVERIFY(query.prepare(QStringLiteral("SELECT 1")));
    SQLHANDLE statement = statementHandle(query);
    QVERIFY(statement);
    resetShim();
    std::thread([statement] { SQLCancel(statement); }).join();
    QCOMPARE(shimCount("rd_odbc_shim_cancels"), 1);
    QCOMPARE(shimCount("rd_odbc_shim_foreign_cancels"), 1);
    SQLCancel(statement);
    QCOMPARE(shimCount("rd_odbc_shim_cancels"), 2);
    QCOMPARE(shimCount("rd_odbc_shim_foreign_cancels"), 1);
    resetShim();
}

void TestOdbcThreads::stalledStatementIsNeverCancelledFromElsewhere_data()
{
    QTest::addColumn<TdsStandIn::Cue>("cue");
    QTest::newRow("server stalls, cancel unanswered") << TdsStandIn::Cue::Stall;
    QTest::newRow("one table stalls, cancel answered") << TdsStandIn::Cue::StallTable;
}

void TestOdbcThreads::stalledStatementIsNeverCancelledFromElsewhere()
{
    QFETCH(TdsStandIn::Cue, cue);
    DbConnection connection;
    m_server->configure(connection);
    connection.setStatementTimeoutSeconds(1);
    QCOMPARE(openFailure(connection), QString());
    resetShim();
    m_server->setCue(cue, QStringLiteral("SysMParam"));
    DbQuery param(&connection, &Statements::readParam);
    QString failure;
    try {
        param.select({2, 2});
    } catch (const DatabaseError &error) {
        failure = error.message();
    }
    // A cancel from elsewhere would come a moment after the statement's end: give it the time.
    QTest::qWait(1500);
    m_server->setCue(TdsStandIn::Cue::None);
    QCOMPARE(failure, DbConnection::timedOutMessage(1));
    QCOMPARE(shimCount("rd_odbc_shim_foreign_cancels"), 0);
}

// The shim has to be in place before the driver manager loads: without it, the program starts
// itself again with it preloaded (ASan then has to be told that it does not come first).
int main(int argc, char *argv[])
{
    setenv("RD_ODBC_SHIM_DIAG_DELAY_MS", DiagnosticsDelayMs, 0);
    if (!shimLoaded() && !std::getenv("RD_ODBC_SHIM_RESTARTED")) {
        QByteArray preload(RD_ODBC_SHIM);
        if (const char *existing = std::getenv("LD_PRELOAD"); existing && *existing)
            preload += ':' + QByteArray(existing);
        QByteArray asan(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "");
        asan += (asan.isEmpty() ? "" : ":") + QByteArray("verify_asan_link_order=0");
        setenv("LD_PRELOAD", preload.constData(), 1);
        setenv("ASAN_OPTIONS", asan.constData(), 1);
        setenv("RD_ODBC_SHIM_RESTARTED", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 2;
    }
    QCoreApplication app(argc, argv);
    TestOdbcThreads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_odbcthreads.moc"
