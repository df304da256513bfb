#pragma once

#include <QString>
#include <QStringList>

// The ODBC drivers registered on this machine, and which of them opens a Microsoft Access file.
// Windows has the Jet driver built in, 32-bit only and for .mdb files only; a 64-bit program,
// and any .accdb file, needs the separately installed Access Database Engine.
class OdbcDrivers
{
public:
    static inline const QString AccessEngineDriver =
        QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");
    static inline const QString JetDriver = QStringLiteral("Microsoft Access Driver (*.mdb)");

    // The names the driver manager lists; empty when it cannot list them.
    static QStringList installed();
    // The Access driver that can open the file, the engine's first; empty when none can.
    static QString accessDriverFor(const QString &databaseFile, const QStringList &installed);
    // Why no Access driver could open the file, and what to install (or which zip to use).
    static QString missingAccessDriverMessage(const QString &databaseFile, bool is64Bit);
};
