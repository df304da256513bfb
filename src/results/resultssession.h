#pragma once

#include "data/systemparameters.h"
#include "results/resultvalues.h"

#include <QString>

#include <memory>
#include <optional>

class SchoolDatabase;
class LookupBatch;
class StudentLookup;
class TermPager;

// What one code shows: the student's header and the page of terms, and what failed on the way.
// When something failed, the values hold what was read before it.
struct LookupOutcome
{
    QString code;
    std::optional<StudentSummary> student; // empty: nobody has the code (or nothing was read)
    TermPage page;
    QString failure; // empty when everything was read

    bool found() const { return student.has_value(); }
};

// What the screen needs once the database is open.
struct SessionStart
{
    QString connectFailure; // why the database could not be opened; empty when it was
    QString schoolFailure;  // opened, but the school record could not be read (yet)
    QString schoolName;
    SystemParameters parameters;

    bool isConnected() const { return connectFailure.isEmpty(); }
};

// The results of one screen as values: a code goes in, the header and the page come out. It
// owns who is shown and which page comes next, and mends a lost connection once per code; no
// caller knows the order of the statements. Not thread-safe: it belongs to the thread that uses
// its database.
class ResultsSession
{
public:
    // A database of its own, read from Config.ini in the working directory by open().
    ResultsSession();
    // A database somebody else opened and keeps.
    explicit ResultsSession(SchoolDatabase &database);
    ~ResultsSession();
    ResultsSession(const ResultsSession &) = delete;
    ResultsSession &operator=(const ResultsSession &) = delete;

    // Opens the database Config.ini names (again) and reads the school record and parameters.
    SessionStart open();
    // The student with this code in the current academic year and the next page of terms: the
    // first page for a student not shown last, the next one for the same student again.
    LookupOutcome enter(const QString &code);
    // Nobody is shown any more: the next code starts at its first page.
    void forgetStudent();

    SystemParameters readParameters();
    // Empty when both rows were written (or there is no row to write); otherwise why not.
    QString writeParameters(const SystemParameters &parameters);

    SchoolDatabase &database() { return *m_database; }
    // Who is shown, for checks from outside; -1 for nobody.
    int currentPersonId() const;

private:
    void lookUp(LookupOutcome &outcome, const QString &code);
    void showNextPage(LookupOutcome &outcome);
    void readBatch(LookupOutcome &outcome);

    std::unique_ptr<SchoolDatabase> m_ownDatabase;
    SchoolDatabase *m_database;
    std::unique_ptr<StudentLookup> m_lookup;
    std::unique_ptr<TermPager> m_pager;
    std::unique_ptr<LookupBatch> m_batch;
};
