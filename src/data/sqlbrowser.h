#pragma once

#include <QString>

#include <chrono>

// Asks the SQL Server Browser of a host (UDP port 1434) for the TCP port of a named instance,
// within a time the caller gives: a driver left to ask by itself may wait far longer than the
// login time-out when nothing answers.
class SqlBrowser
{
public:
    static constexpr int Port = 1434;

    struct Answer
    {
        int port = 0;    // 0 when there is none
        QString failure; // why there is none, for the user; empty when nothing was asked
    };

    static Answer instancePort(const QString &host,
                               const QString &instance,
                               std::chrono::milliseconds limit,
                               int browserPort = Port);
    // The TCP port a browser's reply gives the instance; 0 when it gives none.
    static int portFromReply(const QByteArray &reply, const QString &instance);
};
