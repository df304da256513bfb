#pragma once

#include "data/inifile.h"

#include <QList>
#include <QString>

// Everything the program reads from Config.ini, each key's name and default stated here only.
// A value the program cannot use is replaced by the default and listed in unusable.
struct DisplaySettings
{
    struct Key
    {
        QString section;
        QString name;

        // "[Section] Name", as messages name a key.
        QString text() const;
    };

    enum class FileState {
        Read,
        Missing,
        Unreadable, // a file it cannot open
        NotRegular, // a folder, FIFO or device in its place
        TooLarge,   // over IniFile::MaxFileSize
    };

    struct Unusable
    {
        Key key;
        QString value;    // as the file holds it
        QString expected; // what the program can use
        QString used;     // the default the program uses instead
    };

    // Exactly AccessProvider selects the database file; any other value selects SQL Server.
    static inline const QString AccessProvider = QStringLiteral("MSAccess");
    static inline const QString SqlServerProvider = QStringLiteral("MSSQL");

    static inline const QString DatabaseSection = QStringLiteral("Database");
    static inline const QString AccessSection = QStringLiteral("MSAccess");
    static inline const QString SqlServerSection = QStringLiteral("MSSQL");
    static inline const QString KioskSection = QStringLiteral("Kiosk");

    static inline const Key ProviderKey{DatabaseSection, QStringLiteral("Provider")};
    static inline const Key StatementTimeoutKey{DatabaseSection,
                                                QStringLiteral("Statement Timeout")};
    static inline const Key DatabaseFileKey{AccessSection, QStringLiteral("Database File")};
    static inline const Key DatabasePasswordKey{AccessSection, QStringLiteral("Database Password")};
    static inline const Key ServerKey{SqlServerSection, QStringLiteral("Database Server")};
    static inline const Key DatabaseNameKey{SqlServerSection, QStringLiteral("Database Name")};
    static inline const Key UserIdKey{SqlServerSection, QStringLiteral("User ID")};
    static inline const Key PasswordKey{SqlServerSection, QStringLiteral("Password")};
    static inline const Key OdbcDriverKey{SqlServerSection, QStringLiteral("ODBC Driver")};
    static inline const Key KioskEnabledKey{KioskSection, QStringLiteral("Enabled")};
    static inline const Key KioskRetrySecondsKey{KioskSection, QStringLiteral("Retry Seconds")};
    static inline const Key KioskAdminPinKey{KioskSection, QStringLiteral("Admin PIN")};

    // The range of every number of seconds in Config.ini.
    static constexpr int MinSeconds = 1;
    static constexpr int MaxSeconds = 3600;

    static QString defaultOdbcDriver();

    // The folder the program works in: the working directory at start, with native separators.
    static QString workingDirectory();
    // Where Config.ini is for a program working in appDir.
    static QString configPathIn(const QString &appDir);

    QString provider = AccessProvider;
    QString databaseFile = QStringLiteral("QUIMADB.mdb");
    QString databasePassword = defaultPassword();
    QString server = QStringLiteral("(local)");
    QString databaseName = QStringLiteral("QUIMA");
    QString userId = QStringLiteral("sa");
    QString password = defaultPassword();
    QString odbcDriver = defaultOdbcDriver();
    int statementTimeoutSeconds = 10;
    bool kioskEnabled = false;
    int kioskRetrySeconds = 15;
    QString kioskAdminPin;

    QString configPath;
    FileState fileState = FileState::Missing;
    // Either password key is present and not empty.
    bool storesPassword = false;
    QList<Unusable> unusable;

    bool usesDatabaseFile() const { return provider == AccessProvider; }
    // The file is there but gave nothing: the program runs on defaults it was not meant to.
    bool fileFailed() const
    {
        return fileState != FileState::Read && fileState != FileState::Missing;
    }
    // Why the file gave nothing, naming it; empty when it was read.
    QString fileProblem() const;

    // Defaults for whatever the file leaves out, cannot be read or cannot be used. Never throws.
    static DisplaySettings read(const QString &configPath);
    // Writes the six keys the settings dialog edits and nothing else, in one replacement of the
    // file; a new file is readable by its owner only, as it holds the SQL Server password.
    // Throws AppError when it cannot write; the file is then as it was.
    IniFile::WriteOutcome write(const QString &configPath) const;
    // Config.ini for writing: private when new, and private once it holds a password.
    static IniFile configFile(const QString &configPath);
    // The note for a file that lost its group and other read bits because of its password.
    static QString madePrivateNote();

private:
    static QString defaultPassword();
};
