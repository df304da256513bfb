#pragma once

#include "data/dbquery.h"
#include "results/resultvalues.h"

#include <QList>
#include <QString>

#include <optional>

class DbConnection;

// Finds a student by code among the students with a class room in an academic year, with the
// averages of the student's current curriculum. Throws DatabaseError when a statement fails.
class StudentLookup
{
public:
    explicit StudentLookup(DbConnection *connection);
    StudentLookup(const StudentLookup &) = delete;
    StudentLookup &operator=(const StudentLookup &) = delete;

    std::optional<StudentSummary> find(int academicYear, const QString &code);

    // The header from the rows of the person statement and of the averages, however they were
    // read: the first row decides.
    static std::optional<StudentSummary> summaryOf(const QList<DbRow> &rows);
    static void setAverages(StudentSummary &summary, const QList<DbRow> &rows);

private:
    void readAverages(StudentSummary &summary);

    DbQuery m_person;
    DbQuery m_averages;
};
