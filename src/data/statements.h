#pragma once

#include <QString>

// The SQL dialects the program speaks. Access and SQL Server take the same texts but where SQL
// Server cannot compare text columns; SQLite joins text with || because its + adds numbers.
enum class SqlDialect { Access, SqlServer, Sqlite };

// Every statement the program sends to the school's database, in one place.
namespace Statements {

// The columns of a transcript row that a term's grid shows, in the grid's order.
inline constexpr const char *TranscriptColumns[] = {"ReportSubjectCode", "SubjectName",
                                                    "CreditsHours", "GradeName"};

QString school(SqlDialect dialect);    // QuerySchool
QString readParam(SqlDialect dialect); // QueryParam of the school database
QString editParam(SqlDialect dialect); // QueryParam of the settings dialog
// Writes back the first row editParam found, and every row identical to it.
QString updateParam(SqlDialect dialect);
QString person(SqlDialect dialect);     // QueryPerson: :AcademicYear, :PersonCode
QString gpaGroup(SqlDialect dialect);   // QueryGPAGroup: :CurriculumID, :PersonID
QString termList(SqlDialect dialect);   // QueryYear: :CurriculumID, :PersonID
QString transcript(SqlDialect dialect); // QueryTr1/QueryTr2: :PersonID, :AcademicYear, :TermID
QString termTotals(SqlDialect dialect); // QueryGPA: :PersonID, :AcademicYear, :TermID
// The database check: students with a class-room row in a year, :AcademicYear.
QString classRoomCount(SqlDialect dialect);

} // namespace Statements
