#include "data/statements.h"

#include <QStringList>

namespace {

QString joined(std::initializer_list<const char *> lines)
{
    QStringList texts;
    for (const char *line : lines)
        texts << QString::fromUtf8(line);
    return texts.join(QLatin1Char('\n'));
}

// The texts concatenate with a bare '+' only between column references, never inside a literal.
QString forDialect(QString text, SqlDialect dialect)
{
    if (dialect == SqlDialect::Sqlite) {
        text.replace(QLatin1String(".PrefixName + ComMPerson"),
                     QLatin1String(".PrefixName || ComMPerson"));
        text.replace(QLatin1String(".SchooPrefix+ComMSchool"),
                     QLatin1String(".SchooPrefix||ComMSchool"));
    }
    return text;
}

} // namespace

namespace Statements {

QString school(SqlDialect dialect)
{
    return forDialect(
        joined({"SELECT ComMSchool.SchoolCode, ComMSchool.SchooPrefix+ComMSchool.SchoolName As "
                "SchoolName, ComMSchool.Term1Date, ComMSchool.Term2Date, GenderSorting",
                "FROM ComMSchool"}),
        dialect);
}

QString readParam(SqlDialect)
{
    return joined({"SELECT ParamValue", "FROM SysMParam ",
                   "WHERE ParamID = :ParamID AND ParamIndex = :ParamIndex"});
}

QString editParam(SqlDialect)
{
    return joined(
        {"SELECT *", "FROM SysMParam ", "WHERE ParamID = :ParamID AND ParamIndex = :ParamIndex"});
}

// Writes back the row the dialog read, found by all its values as a table without a key is:
// :ParamValue, :ParamID, :ParamIndex, :OldValue, :OldValueIsNull. Rows identical to it change
// with it, which nobody can tell apart; changing only one of them (TOP (1) has no order) could
// leave the first one read unchanged. SQL Server cannot compare text and ntext columns with =,
// so there both sides are compared as NVARCHAR(MAX), which every column type converts to.
QString updateParam(SqlDialect dialect)
{
    if (dialect == SqlDialect::SqlServer)
        return joined({"UPDATE SysMParam SET ParamValue = :ParamValue",
                       "WHERE ParamID = :ParamID AND ParamIndex = :ParamIndex",
                       "AND (CAST(ParamValue AS NVARCHAR(MAX)) = CAST(:OldValue AS NVARCHAR(MAX))",
                       "OR (:OldValueIsNull = 1 AND ParamValue IS NULL))"});
    return joined({"UPDATE SysMParam SET ParamValue = :ParamValue",
                   "WHERE ParamID = :ParamID AND ParamIndex = :ParamIndex",
                   "AND (ParamValue = :OldValue OR (:OldValueIsNull = 1 AND ParamValue IS NULL))"});
}

QString person(SqlDialect dialect)
{
    return forDialect(
        joined({"SELECT ComMPerson.PersonID, ComMPerson.PersonCode, ComMPerson.BirthDate, "
                "ComBPrefix.PrefixName + ComMPerson.FirstName AS FirstName, ComMPerson.LastName, ",
                "       RegBCurriculum.CurriculumName, RegBClass.ClassName, RegBClass.CurriculumID",
                "FROM  (((ComMPerson",
                "      INNER JOIN ComBPrefix ON ComMPerson.PrefixID = ComBPrefix.PrefixID)",
                "      INNER JOIN RegTClassRoom ON ComMPerson.PersonID = RegTClassRoom.PersonID)",
                "      INNER JOIN RegBClass ON RegTClassRoom.ClassID = RegBClass.ClassID)",
                "      INNER JOIN RegBCurriculum ON RegBClass.CurriculumID = "
                "RegBCurriculum.CurriculumID",
                "WHERE RegTClassRoom.AcademicYear = :AcademicYear AND ComMPerson.PersonCode = "
                ":PersonCode"}),
        dialect);
}

QString gpaGroup(SqlDialect)
{
    return joined({"SELECT *", "FROM VRegGPASubjectGroup",
                   "WHERE CurriculumID = :CurriculumID AND PersonID = :PersonID;"});
}

QString termList(SqlDialect)
{
    return joined({"SELECT AcademicYear,TermID,TermName", "FROM VRegPP1",
                   "WHERE CurriculumID = :CurriculumID AND PersonID = :PersonID",
                   "GROUP BY AcademicYear,TermID,TermName", "ORDER BY AcademicYear,TermID"});
}

// Bound values instead of literals written into the text: the same rows, and nothing read from
// the database can change the statement.
QString transcript(SqlDialect)
{
    return joined({"SELECT *", "FROM VRegPP1",
                   "WHERE PersonID = :PersonID AND AcademicYear = :AcademicYear AND TermID = "
                   ":TermID",
                   "ORDER BY SubjectTypeID,SubjectGroupID, ReportSubjectCode"});
}

QString termTotals(SqlDialect)
{
    return joined({"SELECT CreditAll,GPA", "FROM VRegGPATerm",
                   "WHERE PersonID = :PersonID AND AcademicYear = :AcademicYear AND TermID = "
                   ":TermID"});
}

QString classRoomCount(SqlDialect)
{
    return joined({"SELECT COUNT(*) FROM RegTClassRoom WHERE AcademicYear = :AcademicYear"});
}

} // namespace Statements
