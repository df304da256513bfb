#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class DbConnection;

// A stand-in Microsoft SQL Server (tests/tdsserver/tdsstandin.py) on 127.0.0.1 that answers
// TDS 7.4 from a SQLite file, so that the program's SQL Server path runs end to end through
// QODBC, unixODBC and FreeTDS.
//
//     TdsStandIn server(demo.databasePath());
//     if (const QString why = TdsStandIn::unavailable(); !why.isEmpty())
//         QSKIP(qPrintable(why));
//     QVERIFY2(server.start(), qPrintable(server.error()));
//     server.writeConfig(dir);           // Config.ini with Provider=MSSQL, or
//     server.configure(connection);      // a DbConnection set up the same way
//     server.setCue(TdsStandIn::Cue::StallTable, QStringLiteral("VRegPP1"));
//
// Cues take effect at the next login or statement. The server stops with the object (or with
// the test program, should that die). RD_TDS_STANDIN_LOG=<file> keeps its request log.
class TdsStandIn
{
public:
    enum class Cue {
        None,
        Stall,         // logins succeed, no statement is ever answered, nor its cancel
        StallTable,    // statements naming the table are never answered; a cancel is
        Drop,          // the socket closes at the next statement, later connections are served
        Refuse,        // every login fails with error 18456
        StallLogin,    // connections are taken, no login is ever answered
        DropThenStall, // as Drop, then as Stall for every later connection
        DropTable,     // a batch is answered up to the statement naming the table, then the
                       // socket closes (once); later connections are served
    };

    static inline const QString User = QStringLiteral("quima");
    // A semicolon and a brace, which the connection string must carry intact.
    static inline const QString Password = QStringLiteral("pym;84}");
    static inline const QString DatabaseName = QStringLiteral("QUIMA");
    static inline const QString Driver = QStringLiteral("FreeTDS");

    explicit TdsStandIn(const QString &sqlitePath);
    ~TdsStandIn();
    TdsStandIn(const TdsStandIn &) = delete;
    TdsStandIn &operator=(const TdsStandIn &) = delete;

    // Why the stand-in cannot run here (no python3, no QODBC or no FreeTDS driver); empty when
    // it can.
    static QString unavailable();

    // Starts the server and waits until it listens; false with error() set when it does not.
    bool start();
    void stop();
    const QString &error() const { return m_error; }
    int port() const { return m_port; }
    // "127.0.0.1,<port>", as [MSSQL] "Database Server" names it for FreeTDS.
    QString server() const;

    // Config.ini in dir: Provider=MSSQL and the [MSSQL] keys that reach this server.
    void writeConfig(const QString &dir) const;
    void configure(DbConnection &connection) const;

    void setCue(Cue cue, const QString &table = {});
    // The cue file as it is now: a drop clears it once done.
    QString cueText() const;
    // One line per request the server saw, for failure messages.
    QString log() const;

private:
    QString m_sqlitePath;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    QString m_logPath;
    int m_port = 0;
};
