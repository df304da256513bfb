/*
 * Counts wrong PINs against a replaceable clock; each run of MaxFailures outside a lock sets a
 * deadline, and a right PIN clears the count and the doubling but not a lock already running.
 */
#include "results/pinlockout.h"

#include <algorithm>

PinLockout::PinLockout()
    : m_now([] { return std::chrono::steady_clock::now(); })
{}

bool PinLockout::isLocked() const
{
    return remaining().count() > 0;
}

std::chrono::milliseconds PinLockout::remaining() const
{
    const auto left = m_lockedUntil - m_now();
    // Rounding up keeps isLocked true until the deadline has fully passed.
    return left.count() > 0 ? std::chrono::ceil<std::chrono::milliseconds>(left)
                            : std::chrono::milliseconds(0);
}

void PinLockout::recordFailure()
{
    // Wrong PINs entered during a lock are not counted.
    if (isLocked())
        return;
    if (++m_failures < MaxFailures)
        return;
    m_failures = 0;
    m_lockedUntil = m_now() + nextLockTime();
    ++m_lockRuns;
}

// Guessing a PIN then takes days rather than hours; a forgetful administrator waits an hour at
// most.
std::chrono::seconds PinLockout::nextLockTime() const
{
    std::chrono::seconds lock = FirstLockTime;
    // With two earlier runs the lock goes 60, then 120, then 240 seconds.
    for (int run = 0; run < m_lockRuns && lock < MaxLockTime; ++run)
        lock *= 2;
    return std::min(lock, MaxLockTime);
}

void PinLockout::recordSuccess()
{
    m_failures = 0;
    m_lockRuns = 0;
}
