#pragma once

#include <QByteArray>
#include <QString>

// Reads a file only when it is a regular one: a FIFO blocks its reader until some writer comes,
// and a device such as /dev/zero never ends.
class RegularFile
{
public:
    enum class Status {
        Read,       // bytes holds the file, or its first maxBytes when complete is false
        Unreadable, // missing, or no permission
        NotRegular, // a directory, FIFO, socket or device
    };

    struct Contents
    {
        Status status = Status::Unreadable;
        QByteArray bytes;
        bool complete = false;
    };

    static Contents read(const QString &path, qint64 maxBytes);
    // Whether the path names something that exists and is not a regular file; links are followed.
    static bool isIrregular(const QString &path);
};
