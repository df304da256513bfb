#include "results/sessionlane.h"

#include "data/callwatch.h"
#include "data/dbconnection.h"
#include "results/resultssession.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>

namespace {

std::atomic<int> abandonedThreads{0};
constexpr std::chrono::milliseconds WaitStep{250};

} // namespace

// What the lane's thread and its owner share. The session is the thread's alone; the receiver
// is cleared under the lock when the lane is abandoned, so no reply is sent to an owner that
// may be gone.
struct SessionLane::Shared
{
    QMutex mutex;
    QObject *receiver = nullptr; // none once abandoned
    bool abandoned = false;
    bool closed = false; // the session is gone and the thread ends
    Options options;
    std::unique_ptr<ResultsSession> session;

    void deliver(Reply reply)
    {
        const QMutexLocker locker(&mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(reply), Qt::QueuedConnection);
    }

    ResultsSession &sessionFor(bool jobOpens)
    {
        if (!session) {
            session = std::make_unique<ResultsSession>();
            SchoolDatabase &database = session->database();
            database.connection()->setCallWatch(options.watch);
            if (options.clock)
                database.setClock(options.clock);
            QObject::connect(&database, &SchoolDatabase::schoolInfoLoaded, [this, &database] {
                if (options.schoolNamed)
                    deliver([named = options.schoolNamed, name = database.schoolName()] {
                        named(name);
                    });
            });
            if (options.openFirst && !jobOpens)
                session->open();
        }
        return *session;
    }

    // On the lane's thread, after every job posted before it.
    void close()
    {
        session.reset();
        const QMutexLocker locker(&mutex);
        closed = true;
        if (abandoned)
            --abandonedThreads;
        QThread::currentThread()->quit();
    }

    // On the owner's thread: true when the thread is counted as hung.
    bool abandon()
    {
        const QMutexLocker locker(&mutex);
        receiver = nullptr;
        abandoned = true;
        if (closed)
            return false;
        ++abandonedThreads;
        return true;
    }
};

SessionLane::SessionLane(QObject *receiver, Options options)
    : m_shared(std::make_shared<Shared>())
    , m_watch(options.watch ? options.watch : std::make_shared<CallWatch>())
    , m_thread(new QThread)
    , m_context(new QObject)
{
    m_shared->receiver = receiver;
    m_shared->options = std::move(options);
    m_shared->options.watch = m_watch;
    m_thread->setObjectName(QStringLiteral("ResultsSession"));
    m_context->moveToThread(m_thread);
    m_thread->start();
}

// A call that hangs past its bound while the lane closes is left behind as abandon() leaves it.
SessionLane::~SessionLane()
{
    if (m_abandoned)
        return;
    QMetaObject::invokeMethod(
        m_context, [shared = m_shared] { shared->close(); }, Qt::QueuedConnection);
    while (!m_thread->wait(QDeadlineTimer(WaitStep))) {
        if (m_watch->overran()) {
            leaveBehind();
            return;
        }
    }
    delete m_context;
    delete m_thread;
}

void SessionLane::post(Job job, bool opens)
{
    QMetaObject::invokeMethod(
        m_context,
        [shared = m_shared, job = std::move(job), opens] {
            {
                const QMutexLocker locker(&shared->mutex);
                if (!shared->receiver)
                    return; // abandoned: the jobs behind the hung one are not run here
            }
            shared->deliver(job(shared->sessionFor(opens)));
        },
        Qt::QueuedConnection);
}

bool SessionLane::overran() const
{
    return m_watch->overran();
}

int SessionLane::promisedSeconds() const
{
    return m_watch->promisedSeconds();
}

void SessionLane::abandon()
{
    if (m_abandoned)
        return;
    // Runs once the hung call has returned: the connection closes on the thread that opened it.
    QMetaObject::invokeMethod(
        m_context, [shared = m_shared] { shared->close(); }, Qt::QueuedConnection);
    leaveBehind();
}

void SessionLane::leaveBehind()
{
    m_abandoned = true;
    m_shared->abandon();
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_context->deleteLater();
}

int SessionLane::abandonedRunning()
{
    return abandonedThreads.load();
}
