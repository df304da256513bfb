/*
 * Keeps the deadline of the outermost running call as a raw steady-clock count in an atomic, so
 * other threads can test it. Scope pairs begin() with end(), and a null watch makes Scope do
 * nothing.
 */
#include "data/callwatch.h"

void CallWatch::begin(std::chrono::milliseconds bound, int promisedSeconds)
{
    if (m_depth++ > 0)
        return;
    // With a 30 s bound, the deadline lies 31.5 s ahead; a non-negative override replaces both
    // bound and grace.
    const std::chrono::milliseconds total =
        m_boundOverride.count() >= 0 ? m_boundOverride : bound + Grace;
    m_promisedSeconds = promisedSeconds;
    m_deadline = (Clock::now() + total).time_since_epoch().count();
}

void CallWatch::end()
{
    if (m_depth > 0 && --m_depth == 0)
        m_deadline = 0;
}

bool CallWatch::overran(Clock::time_point now) const
{
    const Clock::rep deadline = m_deadline.load();
    return deadline != 0 && now.time_since_epoch().count() > deadline;
}

CallWatch::Scope::Scope(CallWatch *watch, std::chrono::milliseconds bound, int promisedSeconds)
    : m_watch(watch)
{
    if (m_watch)
        m_watch->begin(bound, promisedSeconds);
}

CallWatch::Scope::~Scope()
{
    if (m_watch)
        m_watch->end();
}
