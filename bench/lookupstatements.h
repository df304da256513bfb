#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>

// The statements of one student lookup, alone: the program's own texts for SQLite, each
// prepared once on one QSQLITE connection and reused, with bound values, every row and column
// fetched. No widgets, no models, no copies into row lists.
class LookupStatements
{
public:
    enum Kind { Person, GradeGroups, TermList, Transcript1, Transcript2, TermTotals, KindCount };

    LookupStatements(const QSqlDatabase &db, int academicYear);

    // One whole lookup as the screen does it for a new code: the person, the grade groups, the
    // term list, and transcript plus term totals of the first two terms. Returns the number of
    // rows read (0: nobody found).
    int lookup(const QString &code);

    // The single steps, for timing them one by one; each returns the rows read.
    struct Found
    {
        QVariant personId;
        QVariant curriculumId;
        QVariant year[2];
        QVariant term[2];
        int terms = 0;
    };
    int person(const QString &code, Found &found);
    int gradeGroups(const Found &found);
    int termList(Found &found);
    int transcript(const Found &found, int index);
    int termTotals(const Found &found, int index);

    static QString statementName(Kind kind);

private:
    // Executes, reads every column of every row, ends the statement; returns the row count.
    int run(QSqlQuery &query);

    int m_academicYear;
    std::array<QSqlQuery, KindCount> m_queries;
    QSqlQuery &m_termTotals;
};
