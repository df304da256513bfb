#pragma once

#include "schoolfixture.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One subject line of a student's transcript; the rows VRegPP1 shows are exactly these.
struct TranscriptLine
{
    int personId = 0;
    int curriculumId = 0;
    QVariant academicYear;
    QVariant termId;
    QString termName;
    QString subjectCode;
    int subjectTypeId = 1;
    int subjectGroupId = 1;
    QString subjectName;
    double credits = 1.0;
    QString grade = QStringLiteral("4");
};

// A small school in SQLite with the tables the results screen reads: the school record and
// parameters, students with their prefix, class rooms, classes and curricula, and plain tables
// behind the three views (VRegPP1 over Transcript, VRegGPATerm over GPATerm,
// VRegGPASubjectGroup over GPAGroup). Rows are added through one connection the fixture keeps
// open; Config.ini in its folder points the program at the file.
class ResultsFixture
{
public:
    // Term starts 16/05 and 01/11, as most Thai schools.
    explicit ResultsFixture(const QString &term1Date = QStringLiteral("16/05"),
                            const QString &term2Date = QStringLiteral("01/11"));
    ~ResultsFixture();
    ResultsFixture(const ResultsFixture &) = delete;
    ResultsFixture &operator=(const ResultsFixture &) = delete;

    // Empty while every statement so far succeeded; otherwise the first failure.
    const QString &error() const { return m_error; }
    bool isValid() const { return m_error.isEmpty(); }
    QString dir() const { return m_files.dir(); }
    QString databasePath() const { return m_files.databasePath(); }

    enum Prefix { Boy = 1, Girl, Mister, Miss };

    void setParam(int paramId, int paramIndex, const QVariant &value);
    int addCurriculum(const QString &name);
    int addClass(const QString &name, int curriculumId);
    int addStudent(const QString &code,
                   Prefix prefix,
                   const QString &firstName,
                   const QString &lastName);
    void enrol(int personId, int classId, int academicYear);

    void addLine(const TranscriptLine &line);
    // One line per subject code, in the order given: group 1, 2, 3... of subject type 1, one
    // credit each, named "วิชา" + code.
    void addTerm(int personId,
                 int curriculumId,
                 const QVariant &academicYear,
                 const QVariant &termId,
                 const QStringList &subjectCodes);
    void setTermTotals(
        int personId, int academicYear, int termId, const QVariant &creditAll, const QVariant &gpa);
    // ThaiGPA, MathGPA, ScienceGPA, SocialGPA, HealthGPA, ArtGPA, JobGPA, EngGPA and GPA.
    void setGroupGrades(int curriculumId, int personId, const QVariantList &grades);

    // Any statement on the fixture's own connection; false (and error() set) on failure.
    bool exec(const QString &statement, const QVariantList &values = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &statement, const QVariantList &values = {});

    static QString termName(const QVariant &termId);

private:
    QVariant insert(const QString &statement, const QVariantList &values);

    SchoolFixture m_files;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_error;
};
