/*
 * Queues requests and runs them one at a time on a SessionLane, answering each with the reply its
 * job built or with its giveUp text. post numbers a request and queues it; runNext hands the front
 * request to the lane and starts the watchdog; finishRequest clears the request, calls its reply,
 * emits idle when nothing pends, and starts the next. Every 250 ms the watchdog asks the lane
 * whether its call overran; if it did, the lane is abandoned and dropped, the request is answered
 * as timed out, and lane() builds a fresh lane for the next request. Request ids keep a reply that
 * arrives late from finishing a later request.
 */
#include "results/sessionworker.h"

#include "data/callwatch.h"
#include "data/dbconnection.h"
#include "results/sessionlane.h"

#include <QPointer>

namespace {

// The watchdog polls at this rate, so an overrun is noticed at most about a quarter second after
// the lane reports it.
constexpr std::chrono::milliseconds WatchInterval{250};

} // namespace

SessionWorker::SessionWorker(SchoolDatabase::Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("SessionWorker"));
    // The timer is not started here: runNext starts it for each request and finishRequest stops
    // it.
    m_watchdog.setInterval(WatchInterval);
    connect(&m_watchdog, &QTimer::timeout, this, &SessionWorker::checkForOverrun);
}

// The waiting happens in ~SessionLane, which lets the posted jobs run and ends its thread, leaving
// behind a call that hangs past its bound.
SessionWorker::~SessionWorker() = default;

int SessionWorker::hungThreads()
{
    // abandonedRunning is static, so this counts lanes given up by any worker in the process, not
    // only by this one.
    return SessionLane::abandonedRunning();
}

SessionLane &SessionWorker::lane()
{
    // The lane is made lazily, so a lane that was given up is replaced only when a request needs
    // one.
    if (!m_lane) {
        auto watch = std::make_shared<CallWatch>();
        // The default of -1 ms means no override; zero or more is passed on to the new lane's
        // watch.
        if (m_boundOverride.count() >= 0)
            watch->setBoundOverride(m_boundOverride);
        SessionLane::Options options;
        options.clock = m_clock;
        options.watch = std::move(watch);
        options.schoolNamed = [this](const QString &name) { emit schoolNameChanged(name); };
        // exchange reads the flag and clears it, so only the first lane after a give-up opens the
        // database before its first job; its new session never ran the open that the abandoned one
        // did.
        options.openFirst = std::exchange(m_laneGivenUp, false);
        m_lane = std::make_unique<SessionLane>(this, std::move(options));
    }
    return *m_lane;
}

void SessionWorker::post(Request request)
{
    // m_pending counts queued and running requests together: post A and B gives 2; A finishing
    // leaves 1 with no idle; B finishing leaves 0 and emits idle.
    ++m_pending;
    // Ids start at 1 and are what the reply compares against m_running to tell whether it still
    // belongs to the request that runs.
    request.id = ++m_lastId;
    m_queue.push_back(std::move(request));
    // Starts at once when nothing runs; otherwise the request waits until finishRequest calls
    // runNext.
    runNext();
}

// One request at a time: when a call hangs, the requests behind it go to the next lane.
void SessionWorker::runNext()
{
    // m_running holds a value exactly while a request is in flight, which keeps requests strictly
    // one at a time.
    if (m_running || m_queue.empty())
        return;
    m_running = std::move(m_queue.front());
    m_queue.pop_front();
    // Checked only when a new lane would have to be made; with MaxHungThreads at 4, a fifth thread
    // is never started while four given-up threads still hang.
    if (!m_lane && SessionLane::abandonedRunning() >= MaxHungThreads) {
        // Every thread given up on still hangs: more would only pile up.
        const std::function<void(const QString &)> giveUp = m_running->giveUp;
        // Uses the limit recorded when this worker last gave up on a call.
        const QString why = DbConnection::timedOutMessage(m_givenUpSeconds);
        // finishRequest calls runNext again, so each queued request behind is refused the same way
        // in turn while the hung count stays at the limit.
        finishRequest([giveUp, why] { giveUp(why); });
        return;
    }
    // A reply that crossed the request's giving up is not the answer of the one running now.
    lane().post(
        [this, run = m_running->run, id = m_running->id](ResultsSession &session) {
            // run(session) executes on the lane's thread; the lambda it returns is what the lane
            // runs later on this worker's thread.
            return [this, id, reply = run(session)] {
                // After a give-up, m_running is empty or holds a later id, so a reply for id 5
                // that arrives while id 6 runs is dropped.
                if (m_running && m_running->id == id)
                    finishRequest(reply);
            };
        },
        m_running->opens);
    // Restarted per request, so each request is watched from when it was handed over.
    m_watchdog.start();
}

void SessionWorker::finishRequest(const std::function<void()> &reply)
{
    m_watchdog.stop();
    // Cleared before the reply, so a reply that posts another request can start it at once.
    m_running.reset();
    --m_pending;
    reply();
    // idle is tested after the reply, so a reply that posts a follow-up keeps the worker from
    // reporting idle in between.
    if (m_pending == 0)
        emit idle();
    // Does nothing if the reply has already started the next request.
    runNext();
}

void SessionWorker::checkForOverrun()
{
    // No running request means nothing to answer; no lane means nothing to check.
    if (!m_running || !m_lane || !m_lane->overran())
        return;
    // Recorded before the lane is dropped; runNext also uses it to refuse requests while too many
    // threads hang.
    m_givenUpSeconds = m_lane->promisedSeconds();
    const QString why = DbConnection::timedOutMessage(m_givenUpSeconds);
    // Abandoned first so nothing from the hung job reaches this worker and the lane can be
    // destroyed right away.
    m_lane->abandon();
    m_lane.reset();
    m_laneGivenUp = true;
    // Copied because finishRequest resets m_running, which would destroy the request's own
    // function.
    const std::function<void(const QString &)> giveUp = m_running->giveUp;
    finishRequest([giveUp, why] { giveUp(why); });
}

void SessionWorker::open()
{
    Request request;
    // Tells the lane this job opens the database itself, so the lane does not open it first.
    request.opens = true;
    request.run = [this](ResultsSession &session) -> std::function<void()> {
        const SessionStart start = session.open();
        return [this, start] { emit opened(start); };
    };
    // Listeners see a give-up as an opened() whose connectFailure holds the timed-out text.
    request.giveUp = [this](const QString &why) {
        SessionStart start;
        start.connectFailure = why;
        emit opened(start);
    };
    post(std::move(request));
}

void SessionWorker::lookUp(const QString &code)
{
    Request request;
    request.run = [this, code](ResultsSession &session) -> std::function<void()> {
        const LookupOutcome outcome = session.enter(code);
        return [this, outcome] { emit lookedUp(outcome); };
    };
    // The code is kept so the failed outcome still names the lookup it answers.
    request.giveUp = [this, code](const QString &why) {
        LookupOutcome outcome;
        outcome.code = code;
        outcome.failure = why;
        emit lookedUp(outcome);
    };
    post(std::move(request));
}

void SessionWorker::forgetStudent()
{
    Request request;
    request.run = [](ResultsSession &session) -> std::function<void()> {
        session.forgetStudent();
        return [] {};
    };
    // A new lane's session shows nobody.
    request.giveUp = [](const QString &) {};
    post(std::move(request));
}

void SessionWorker::readParameters(QObject *receiver,
                                   std::function<void(const SystemParameters &)> reply)
{
    // The QPointer turns null if the receiver is destroyed, and it is tested on the worker's
    // thread when the answer arrives.
    const QPointer<QObject> target(receiver);
    Request request;
    request.run = [target, reply](ResultsSession &session) -> std::function<void()> {
        const SystemParameters parameters = session.readParameters();
        return [target, reply, parameters] {
            if (target)
                reply(parameters);
        };
    };
    // Rows that cannot be read give their defaults, as a failed read does.
    request.giveUp = [target, reply](const QString &) {
        // A give-up answers with default-constructed parameters, as a read with unreadable rows
        // does.
        if (target)
            reply(SystemParameters{});
    };
    post(std::move(request));
}

void SessionWorker::writeParameters(const SystemParameters &parameters,
                                    QObject *receiver,
                                    std::function<void(const QString &)> reply)
{
    const QPointer<QObject> target(receiver);
    Request request;
    request.run = [parameters, target, reply](ResultsSession &session) -> std::function<void()> {
        const QString failure = session.writeParameters(parameters);
        return [target, reply, failure] {
            if (target)
                reply(failure);
        };
    };
    // The timed-out text reaches the same reply as a write failure, so the caller gets non-empty
    // text whenever the write was not done.
    request.giveUp = [target, reply](const QString &why) {
        if (target)
            reply(why);
    };
    post(std::move(request));
}
