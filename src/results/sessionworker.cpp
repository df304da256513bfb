#include "results/sessionworker.h"

#include <QPointer>
#include <QThread>

SessionWorker::SessionWorker(SchoolDatabase::Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_thread(new QThread(this))
    , m_context(new QObject)
{
    setObjectName(QStringLiteral("SessionWorker"));
    m_thread->setObjectName(QStringLiteral("ResultsSession"));
    m_context->moveToThread(m_thread);
    m_thread->start();
}

SessionWorker::~SessionWorker()
{
    // The connection closes on the thread that opened it, after every request before this one.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_session.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
    delete m_context;
}

template <typename Job> void SessionWorker::post(Job job)
{
    ++m_pending;
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

// Replies reach this object's thread in the order the requests ran.
template <typename Reply> void SessionWorker::answer(Reply reply)
{
    QMetaObject::invokeMethod(
        this,
        [this, reply = std::move(reply)] {
            --m_pending;
            reply();
            if (m_pending == 0)
                emit idle();
        },
        Qt::QueuedConnection);
}

ResultsSession &SessionWorker::session()
{
    if (!m_session) {
        m_session = std::make_unique<ResultsSession>();
        SchoolDatabase &database = m_session->database();
        if (m_clock)
            database.setClock(m_clock);
        connect(&database, &SchoolDatabase::schoolInfoLoaded, m_context, [this, &database] {
            const QString name = database.schoolName();
            QMetaObject::invokeMethod(
                this, [this, name] { emit schoolNameChanged(name); }, Qt::QueuedConnection);
        });
    }
    return *m_session;
}

void SessionWorker::open()
{
    post([this] {
        const SessionStart start = session().open();
        answer([this, start] { emit opened(start); });
    });
}

void SessionWorker::lookUp(const QString &code)
{
    post([this, code] {
        const LookupOutcome outcome = session().enter(code);
        answer([this, outcome] { emit lookedUp(outcome); });
    });
}

void SessionWorker::forgetStudent()
{
    post([this] {
        session().forgetStudent();
        answer([] {});
    });
}

void SessionWorker::readParameters(QObject *receiver,
                                   std::function<void(const SystemParameters &)> reply)
{
    post([this, target = QPointer<QObject>(receiver), reply = std::move(reply)] {
        const SystemParameters parameters = session().readParameters();
        answer([target, reply, parameters] {
            if (target)
                reply(parameters);
        });
    });
}

void SessionWorker::writeParameters(const SystemParameters &parameters,
                                    QObject *receiver,
                                    std::function<void(const QString &)> reply)
{
    post([this, parameters, target = QPointer<QObject>(receiver), reply = std::move(reply)] {
        const QString failure = session().writeParameters(parameters);
        answer([target, reply, failure] {
            if (target)
                reply(failure);
        });
    });
}
