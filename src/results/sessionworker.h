#pragma once

#include "data/schooldatabase.h"
#include "results/resultssession.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

// Runs a ResultsSession on a thread of its own, with a database connection that belongs to
// that thread, so that no statement ever holds up the screen. Requests are answered in the
// order they were made, by the signals below, on the thread that made them.
class SessionWorker : public QObject
{
    Q_OBJECT

public:
    // The clock tells the session which academic year it is; none is today's date.
    explicit SessionWorker(SchoolDatabase::Clock clock = {}, QObject *parent = nullptr);
    // Waits for the request that runs, at most as long as a statement may take.
    ~SessionWorker() override;

    void open();
    void lookUp(const QString &code);
    void forgetStudent();
    // The answer goes to reply, unless receiver is gone by then.
    void readParameters(QObject *receiver, std::function<void(const SystemParameters &)> reply);
    // reply gets why the rows could not be written, or empty text.
    void writeParameters(const SystemParameters &parameters,
                         QObject *receiver,
                         std::function<void(const QString &failure)> reply);

    // Requests made but not answered yet.
    int pending() const { return m_pending; }
    bool isIdle() const { return m_pending == 0; }

signals:
    void opened(const SessionStart &start);
    void lookedUp(const LookupOutcome &outcome);
    // The school record was read again (a database opened late or replaced).
    void schoolNameChanged(const QString &name);
    // Every request made so far is answered.
    void idle();

private:
    template <typename Job> void post(Job job);
    template <typename Reply> void answer(Reply reply);
    ResultsSession &session();

    SchoolDatabase::Clock m_clock;
    QThread *m_thread;
    QObject *m_context;                        // lives on m_thread: requests are its events
    std::unique_ptr<ResultsSession> m_session; // created, used and destroyed on m_thread
    int m_pending = 0;
};
