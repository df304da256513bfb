#pragma once

#include "results/resultvalues.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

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

    // The header from the rows of the person statement and of the averages, however they were
    // read: the first row decides.
    static std::optional<StudentSummary> summaryOf(const QSqlRecord &columns,
                                                   const QList<QVariantList> &rows);
    static void setAverages(StudentSummary &summary,
                            const QSqlRecord &columns,
                            const QList<QVariantList> &rows);
    // A column of a row by name; a missing column throws DatabaseError.
    static QVariant field(const QSqlRecord &columns, const QVariantList &row, const QString &name);

private:
    void readAverages(StudentSummary &summary);

    DbQuery *m_person;
    DbQuery *m_averages;
};
