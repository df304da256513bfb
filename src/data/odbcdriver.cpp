#include "data/odbcdriver.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>

namespace {

bool looksLikeLibrary(const QString &name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.endsWith(QLatin1String(".so"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String(".so."), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".dylib"), Qt::CaseInsensitive);
}

// "Driver=<library>" among the NUL-separated attributes SQLDrivers gives for one driver.
QString driverAttribute(const QString &attributes)
{
    for (const QString &pair : attributes.split(QChar(u'\0'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0 &&
            pair.left(equals).trimmed().compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
            return pair.mid(equals + 1).trimmed();
    }
    return {};
}

// One driver's registered name and attributes, as the driver manager's own character type gives
// them: wide on Windows (Wine's odbc32 has no narrow SQLDrivers), narrow with unixODBC.
#ifdef Q_OS_WIN
using DriverChar = SQLWCHAR;
constexpr auto listDrivers = &SQLDriversW;
QString driverText(const DriverChar *text, qsizetype length)
{
    return QString::fromWCharArray(reinterpret_cast<const wchar_t *>(text), length);
}
#else
using DriverChar = SQLCHAR;
constexpr auto listDrivers = &SQLDrivers;
QString driverText(const DriverChar *text, qsizetype length)
{
    return QString::fromLocal8Bit(reinterpret_cast<const char *>(text), length);
}
#endif

// Walks the drivers the driver manager knows, on a handle of its own.
QString registeredLibrary(const QString &registeredName)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return {};
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    QString library;
    std::array<DriverChar, 512> name{};
    std::array<DriverChar, 4096> attributes{};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(listDrivers(environment, direction, name.data(), SQLSMALLINT(name.size()),
                                     &nameLength, attributes.data(), SQLSMALLINT(attributes.size()),
                                     &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        const QString found =
            driverText(name.data(), std::min<qsizetype>(nameLength, qsizetype(name.size() - 1)));
        if (found.compare(registeredName, Qt::CaseInsensitive) != 0)
            continue;
        library = driverAttribute(
            driverText(attributes.data(),
                       std::min<qsizetype>(attributesLength, qsizetype(attributes.size() - 1))));
        break;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return library;
}

} // namespace

QString OdbcDriver::libraryOf(const QString &registeredName)
{
    if (registeredName.trimmed().isEmpty())
        return {};
    const QString library = registeredLibrary(registeredName);
    if (!library.isEmpty())
        return library;
    return looksLikeLibrary(registeredName) ? registeredName : QString();
}

OdbcDriver::Family OdbcDriver::familyOf(const QString &registeredName)
{
    return familyOfLibrary(libraryOf(registeredName));
}

// By the file's name: the FreeTDS ODBC library is libtdsodbc (tdsodbc.dll on Windows);
// Microsoft's are msodbcsql (ODBC Driver 11 to 18), sqlncli (Native Client) and sqlsrv32.
OdbcDriver::Family OdbcDriver::familyOfLibrary(const QString &library)
{
    // A Windows path names its file after the last backslash, wherever this runs.
    const QString file = QFileInfo(QString(library).replace(QLatin1Char('\\'), QLatin1Char('/')))
                             .fileName()
                             .toLower();
    if (file.isEmpty())
        return Family::Unknown;
    if (file.startsWith(QLatin1String("libtdsodbc")) || file.startsWith(QLatin1String("tdsodbc")))
        return Family::FreeTds;
    for (const char *prefix : {"libmsodbcsql", "msodbcsql", "libsqlncli", "sqlncli", "sqlsrv32"})
        if (file.startsWith(QLatin1String(prefix)))
            return Family::Microsoft;
    return Family::Unknown;
}
