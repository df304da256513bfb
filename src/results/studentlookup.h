#pragma once

#include "results/resultvalues.h"

#include <QString>

#include <optional>

class DbConnection;
class DbQuery;

// Finds a student by code among the students with a class room in an academic year, with the
// averages of the student's current curriculum. Throws DatabaseError when a statement fails.
class StudentLookup
{
public:
    explicit StudentLookup(DbConnection *connection);
    ~StudentLookup();
    StudentLookup(const StudentLookup &) = delete;
    StudentLookup &operator=(const StudentLookup &) = delete;

    std::optional<StudentSummary> find(int academicYear, const QString &code);

private:
    void readAverages(StudentSummary &summary);

    DbQuery *m_person;
    DbQuery *m_averages;
};
