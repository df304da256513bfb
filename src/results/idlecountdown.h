#pragma once

// Counts the seconds since the last key. Once the count passes the screen-off time the screen
// is blanked, and again at every further second until a key restarts the count.
class IdleCountdown
{
public:
    void setTimeOut(int seconds) { m_timeOut = seconds; }
    int timeOut() const { return m_timeOut; }
    int count() const { return m_count; }

    void restart() { m_count = 0; }
    // One second passed; true when the screen is to be blanked.
    bool tick()
    {
        if (m_count <= m_timeOut) {
            ++m_count;
            return false;
        }
        return true;
    }

private:
    int m_timeOut = 60;
    int m_count = 0;
};
