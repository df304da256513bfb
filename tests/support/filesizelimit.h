#pragma once

#include <csignal>

#include <sys/resource.h>

// Makes every write past limit bytes of any file fail with EFBIG, as writes to a full disk fail,
// for as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();

    bool isActive() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
    bool m_active = false;
};
