/*
 * Lists the ODBC drivers the driver manager registers and picks which Microsoft Access driver can
 * open a database file. installed() walks SQLDrivers on an environment handle of its own.
 * accessDriverFor() looks in that list for the engine's driver before the Jet one, and never
 * offers Jet for an .accdb file. missingAccessDriverMessage() builds the Thai message shown when
 * neither driver fits; its advice depends on the file type and the program's bitness.
 */
#include "data/odbcdrivers.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <iterator>

namespace {

bool isAccdb(const QString &databaseFile)
{
    return databaseFile.endsWith(QLatin1String(".accdb"), Qt::CaseInsensitive);
}

} // namespace

QStringList OdbcDrivers::installed()
{
    QStringList names;
    SQLHENV environment = SQL_NULL_HENV;
    // Without an environment handle nothing can be listed, so the empty list goes back as if no
    // driver were installed.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return names;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    // Windows programs use the wide form (Qt builds with UNICODE, and Wine's odbc32 has no
    // SQLDriversA); unixODBC lists the names in the locale's encoding.
#ifdef Q_OS_WIN
    SQLWCHAR name[256] = {};
    SQLWCHAR attributes[1024] = {};
    const auto listDriver = &SQLDriversW;
    const auto text = [&name] { return QString::fromWCharArray(name); };
#else
    SQLCHAR name[256] = {};
    SQLCHAR attributes[1024] = {};
    const auto listDriver = &SQLDrivers;
    const auto text = [&name] {
        return QString::fromLocal8Bit(reinterpret_cast<const char *>(name));
    };
#endif
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_FETCH_FIRST starts the walk and SQL_FETCH_NEXT continues it. The loop ends at
    // SQL_NO_DATA or at any error, keeping the names already found. A name cut to fit the 256-unit
    // buffer still counts as success (SQL_SUCCESS_WITH_INFO) and is added as cut.
    while (SQL_SUCCEEDED(listDriver(environment, direction, name, SQLSMALLINT(std::size(name)),
                                    &nameLength, attributes, SQLSMALLINT(std::size(attributes)),
                                    &attributesLength))) {
        names.append(text());
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return names;
}

QString OdbcDrivers::accessDriverFor(const QString &databaseFile, const QStringList &installed)
{
    // Names are matched without case. Example: a.mdb with both drivers installed gets the engine's
    // driver, and with only Jet it gets Jet. a.accdb with only Jet gets an empty string.
    if (installed.contains(AccessEngineDriver, Qt::CaseInsensitive))
        return AccessEngineDriver;
    if (!isAccdb(databaseFile) && installed.contains(JetDriver, Qt::CaseInsensitive))
        return JetDriver;
    return {};
}

QString OdbcDrivers::missingAccessDriverMessage(const QString &databaseFile, bool is64Bit)
{
    // The opening sentence names the file and the engine's driver; the advice appended after it
    // depends on the file type and the bitness.
    const QString missing = QStringLiteral("เปิดไฟล์ %1 ไม่ได้: เครื่องนี้ไม่มีไดรเวอร์ ODBC \"%2\"")
                                .arg(databaseFile, AccessEngineDriver);
    if (isAccdb(databaseFile))
        return missing + QStringLiteral(" ให้ติดตั้ง Microsoft Access Database Engine (%1 บิต)")
                             .arg(is64Bit ? 64 : 32);
    // An .mdb file in a 64-bit program: the 32-bit package, which uses the Jet driver Windows
    // ships, is offered as the other way.
    if (is64Bit)
        return missing + QStringLiteral(" ให้ติดตั้ง Microsoft Access Database Engine (64 บิต) "
                                        "หรือใช้ results-display-windows-x86.zip (32 บิต) "
                                        "ซึ่งใช้ไดรเวอร์ \"%1\" ที่มากับ Windows")
                             .arg(JetDriver);
    // An .mdb file in a 32-bit program: Jet would also do, so the message names it beside the
    // engine.
    return missing + QStringLiteral(" หรือ \"%1\" ให้ติดตั้ง Microsoft Access Database Engine (32 บิต)")
                         .arg(JetDriver);
}
