#pragma once

#include "data/schooldatabase.h"
#include "results/resultssession.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SessionLane;

// Runs a ResultsSession on a thread of its own, with a database connection that belongs to
// that thread, so that no statement ever holds up the screen. Requests are answered in the
// order they were made, by the signals below, on the thread that made them.
//
// Every call on the connection has a bound (the login's and the statements' time-outs the
// driver is given). A call that runs past it is answered as timed out, and the next request
// goes to a new thread with a new connection; the old one is left to end by itself and is
// never touched from here.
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

    // For tests that need a call to overrun: every call's bound on connections made from now on.
    void setCallBoundOverride(std::chrono::milliseconds bound) { m_boundOverride = bound; }
    // Threads given up on that have not ended yet; at most MaxHungThreads.
    static int hungThreads();
    static constexpr int MaxHungThreads = 4;

signals:
    void opened(const SessionStart &start);
    void lookedUp(const LookupOutcome &outcome);
    // The school record was read again (a database opened late or replaced).
    void schoolNameChanged(const QString &name);
    // Every request made so far is answered.
    void idle();

private:
    using Run = std::function<std::function<void()>(ResultsSession &)>;
    struct Request
    {
        Run run;
        // Answers the request without the session: its call hung (why says so), or the
        // threads given up on are too many to start another.
        std::function<void(const QString &why)> giveUp;
        bool opens = false;
        quint64 id = 0;
    };

    void post(Request request);
    void runNext();
    void finishRequest(const std::function<void()> &reply);
    void checkForOverrun();
    SessionLane &lane();

    SchoolDatabase::Clock m_clock;
    std::unique_ptr<SessionLane> m_lane;
    bool m_laneGivenUp = false; // the next lane opens the database before its first request
    int m_givenUpSeconds = 0;   // the limit the last call given up on promised
    std::deque<Request> m_queue;
    std::optional<Request> m_running;
    QTimer m_watchdog;
    std::chrono::milliseconds m_boundOverride{-1};
    int m_pending = 0;
    quint64 m_lastId = 0;
};
