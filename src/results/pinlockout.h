#pragma once

#include <chrono>
#include <functional>

// Counts wrong administrator PINs: after MaxFailures in a row the menu is locked for FirstLockTime,
// then the count starts afresh; each further run of MaxFailures without the right PIN between
// locks twice as long as the one before, at most MaxLockTime. The right PIN starts all over. The
// clock can be replaced for tests.
class PinLockout
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int MaxFailures = 3;
    static constexpr std::chrono::seconds FirstLockTime{60};
    static constexpr std::chrono::seconds MaxLockTime{3600};

    PinLockout();

    void setClock(Clock clock) { m_now = std::move(clock); }

    bool isLocked() const;
    std::chrono::milliseconds remaining() const;
    int failures() const { return m_failures; }
    // How long the next run of MaxFailures wrong PINs locks the menu.
    std::chrono::seconds nextLockTime() const;

    void recordFailure();
    void recordSuccess();

private:
    Clock m_now;
    int m_failures = 0;
    int m_lockRuns = 0; // runs of MaxFailures since the last right PIN
    std::chrono::steady_clock::time_point m_lockedUntil{};
};
