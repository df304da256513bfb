#pragma once

#include <QString>

// What an ODBC driver is, told by the library unixODBC (or Windows) loads for its registered
// name, not by the name: FreeTDS may be registered as "SQL Server", and Microsoft's driver under
// any name a technician chose.
class OdbcDriver
{
public:
    enum class Family {
        FreeTds,
        Microsoft,
        Unknown,
    };

    // The library the driver manager holds for a registered name ("libtdsodbc.so"), or the name
    // itself when it is a library's path; empty when the name is not registered.
    static QString libraryOf(const QString &registeredName);
    static Family familyOf(const QString &registeredName);
    static Family familyOfLibrary(const QString &library);
};
