#include "results/pinlockout.h"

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
    return left.count() > 0 ? std::chrono::ceil<std::chrono::milliseconds>(left)
                            : std::chrono::milliseconds(0);
}

void PinLockout::recordFailure()
{
    if (isLocked())
        return;
    if (++m_failures < MaxFailures)
        return;
    m_failures = 0;
    m_lockedUntil = m_now() + LockTime;
}

void PinLockout::recordSuccess()
{
    m_failures = 0;
}
