#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Makes every write past limit bytes of any file fail with EFBIG, as writes to a full disk fail,
// for as long as it lives.
class FileSizeLimit
{
public:
    // Windows has no per-process limit on file size; tests that need one skip there.
#ifdef Q_OS_UNIX
    static constexpr bool IsAvailable = true;
#else
    static constexpr bool IsAvailable = false;
#endif
    static constexpr const char *Unavailable =
        "no per-process file-size limit (rlimit, SIGXFSZ) on this system";

    explicit FileSizeLimit(qint64 limit);
    ~FileSizeLimit();

    bool isActive() const
    {
        return m_active;
    }

private:
#ifdef Q_OS_UNIX
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
#endif
    bool m_active = false;
};
