#pragma once

#include <atomic>
#include <chrono>

// Whether a call on a connection has run past the time the program promises for it. The
// connection's own thread marks each call that may wait on the database; any thread may ask,
// without ever touching the connection. Used to give up on a connection whose driver does not
// keep its own time-out.
class CallWatch
{
public:
    using Clock = std::chrono::steady_clock;

    // Room for the driver's own time-out to arrive first.
    static constexpr std::chrono::milliseconds Grace{1500};

    // Around a call on the connection's thread; nested calls count as the outermost one.
    // promisedSeconds: the limit a message names when the call is given up on.
    void begin(std::chrono::milliseconds bound, int promisedSeconds);
    void end();

    // From any thread: a call runs and is past its bound and the grace.
    bool overran(Clock::time_point now = Clock::now()) const;
    int promisedSeconds() const { return m_promisedSeconds.load(); }

    // For tests that need a call to overrun: every call's bound, the grace included.
    void setBoundOverride(std::chrono::milliseconds bound) { m_boundOverride = bound; }

    // Marks the calls of one scope.
    class Scope
    {
    public:
        Scope(CallWatch *watch, std::chrono::milliseconds bound, int promisedSeconds);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        CallWatch *m_watch;
    };

private:
    std::atomic<Clock::rep> m_deadline{0}; // 0: no call runs
    std::atomic<int> m_promisedSeconds{0};
    int m_depth = 0; // only the connection's thread uses it
    std::chrono::milliseconds m_boundOverride{-1};
};
