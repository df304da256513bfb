#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DbConnection;
struct LookupOutcome;
class ResultsSession;
class SchoolDatabase;
struct StudentSummary;
struct TermSlot;
struct DisplaySettings;

// Checks, from the display's working directory, that the display can work with the database
// Config.ini names: it connects through the school database exactly as the display does, runs each
// of the display's statements on values that match no row and looks for every column the
// display reads, and reads the school record, the current year's class rooms and the display's
// parameters. With a student code it also lists what the screen would show for that student.
// It creates no widget and never asks anything: a failed open is reported, not retried.
class DatabaseDoctor
{
public:
    using Clock = std::function<QDate()>;

    enum class Status {
        Holds, // what the display needs is there
        Note,  // the display works (on a default, say), but the school should know
        Fails, // the display cannot show results as it should
        Shown, // a line of what the screen would show
    };

    struct Line
    {
        QString id; // stable key of the check, e.g. "connection", "statement:person"
        Status status = Status::Holds;
        QString text;

        bool holds() const { return status != Status::Fails; }
    };

    static constexpr int ExitHolds = 0;     // every check passed
    static constexpr int ExitFails = 1;     // a check failed; no database opening is one
    static constexpr int ExitCannotRun = 2; // it could not check: a usage error, say

    using LineSink = std::function<void(const Line &)>;

    DatabaseDoctor();
    ~DatabaseDoctor();
    DatabaseDoctor(const DatabaseDoctor &) = delete;
    DatabaseDoctor &operator=(const DatabaseDoctor &) = delete;

    void setClock(Clock clock) { m_today = std::move(clock); }
    // Called with each line as soon as its check has ended, so that a slow database never leaves
    // the technician without output for longer than one check's bound.
    void setLineSink(LineSink sink) { m_sink = std::move(sink); }
    // A code to look up as if typed at the screen; empty for none.
    void setStudentCode(const QString &code) { m_studentCode = code; }

    // Runs every check in the current working directory.
    QList<Line> run();

    static int exitCode(const QList<Line> &lines);
    // The line as printed: a marker, then the text.
    static QString formatted(const Line &line);
    // One closing line: the verdict and what the markers mean.
    static QString summary(const QList<Line> &lines);

private:
    void add(const QString &id, Status status, const QString &text);
    bool failed(const QString &id) const;
    DbConnection *connection() const;
    QString openDatabase();
    void checkConfig();
    void checkProvider(const DisplaySettings &settings);
    void checkConfigPermissions(const DisplaySettings &settings);
    void describeEngine();
    void checkConnection(const QString &failure);
    void checkStatements();
    void checkSchool();
    void checkSchoolDates(const QString &term1Date, const QString &term2Date);
    void checkCurrentYear();
    void checkClassRooms(int academicYear);
    int checkParam(int paramIndex, const QString &what, int defaultValue);
    void reportParamValue(const QString &id, const QString &what, int paramIndex, int value);
    void showStudent();
    void showPerson(const QString &code);
    void showAverages(const StudentSummary &student);
    void showTerms(ResultsSession &session, const LookupOutcome &first);
    void showTerm(int slot, int press, const TermSlot &term);
    QString driverText(const QString &message) const;

    Clock m_today;
    QString m_studentCode;
    QList<Line> m_lines;
    LineSink m_sink;
    std::unique_ptr<SchoolDatabase> m_schoolDb;
    int m_codeLength = 5;
};
