#include "filesizelimit.h"

#include <csignal>

#ifdef Q_OS_UNIX
FileSizeLimit::FileSizeLimit(qint64 limit)
{
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // Ignored, SIGXFSZ leaves the write to fail instead of ending the program.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_saved;
    lowered.rlim_cur = rlim_t(limit);
    m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
}
#else
FileSizeLimit::FileSizeLimit(qint64)
{}

FileSizeLimit::~FileSizeLimit() = default;
#endif
