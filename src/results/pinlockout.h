#pragma once

#include <chrono>
#include <functional>

// Counts wrong administrator PINs: after MaxFailures in a row the menu is locked for LockTime,
// then the count starts afresh. The clock can be replaced for tests.
class PinLockout
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int MaxFailures = 3;
    static constexpr std::chrono::seconds LockTime{60};

    PinLockout();

    void setClock(Clock clock) { m_now = std::move(clock); }

    bool isLocked() const;
    std::chrono::milliseconds remaining() const;
    int failures() const { return m_failures; }

    void recordFailure();
    void recordSuccess();

private:
    Clock m_now;
    int m_failures = 0;
    std::chrono::steady_clock::time_point m_lockedUntil{};
};
