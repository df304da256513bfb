#include "data/regularfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

RegularFile::Contents RegularFile::read(const QString &path, qint64 maxBytes)
{
    Contents contents;
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking, so that opening a FIFO returns at once; the type is then checked on the
    // open descriptor, which no rename can swap.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return contents;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return contents;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        contents.status = Status::NotRegular;
        return contents;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return contents;
    }
#else
    if (isIrregular(path)) {
        contents.status = Status::NotRegular;
        return contents;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return contents;
#endif
    // One byte more than wanted tells whether the file goes on.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return contents;
    contents.status = Status::Read;
    contents.complete = bytes.size() <= maxBytes;
    bytes.truncate(maxBytes);
    contents.bytes = std::move(bytes);
    return contents;
}

bool RegularFile::isIrregular(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}
