#pragma once

#include "data/schooldatabase.h"

#include <functional>
#include <memory>

class CallWatch;
class QObject;
class QThread;
class ResultsSession;

// One thread with a ResultsSession of its own, whose connection only that thread ever touches.
// Jobs run in the order they were posted; what a job returns runs on the receiver's thread.
// A lane whose connection hangs past its bound is abandoned: the receiver hears nothing more
// from it, and the thread drops its session and ends by itself once the hung call returns.
class SessionLane
{
public:
    using Reply = std::function<void()>;
    using Job = std::function<Reply(ResultsSession &)>;

    struct Options
    {
        SchoolDatabase::Clock clock;      // none: today's date
        std::shared_ptr<CallWatch> watch; // the connection's calls, seen from outside
        std::function<void(const QString &)> schoolNamed; // on the receiver's thread
        bool openFirst = false; // open the database before the first job that does not
    };

    SessionLane(QObject *receiver, Options options);
    // Unless abandoned: the jobs posted run, the session closes on its thread, the thread ends;
    // a call that hangs past its bound meanwhile is left behind as abandon() leaves it.
    ~SessionLane();
    SessionLane(const SessionLane &) = delete;
    SessionLane &operator=(const SessionLane &) = delete;

    // opens: the job opens the database itself.
    void post(Job job, bool opens = false);
    // Whether a call on the connection runs past its bound, and the limit it promised.
    bool overran() const;
    int promisedSeconds() const;
    // Nothing more reaches the receiver; the thread finishes alone. The lane may be destroyed
    // right after.
    void abandon();

    // Abandoned lanes whose threads still run (hung in a call).
    static int abandonedRunning();

private:
    void leaveBehind();

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<CallWatch> m_watch;
    QThread *m_thread;
    QObject *m_context; // lives on m_thread: jobs are its events
    bool m_abandoned = false;
};
