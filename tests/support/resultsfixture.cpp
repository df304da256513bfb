/*
 * Builds a throwaway SQLite school database holding the results tables and views, writes its
 * SQLite config, and opens a connection of its own through which the add and set helpers insert
 * rows. insert keeps only the first failure in the fixture's error, so a test can make many
 * inserts and check once; exec reports one statement's success while keeping any earlier error;
 * scalar reads a single value. The add helpers return the new row's id, which later calls such as
 * enrol, addTerm and setTermTotals take as their personId, classId or curriculumId.
 */
#include "resultsfixture.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QStringList schema(const QString &term1Date, const QString &term2Date)
{
    QStringList statements =
        SchoolFixture::schoolTable(QStringLiteral("('1034250999', 'โรงเรียน', 'ทดสอบวิทยา', "
                                                  "'%1', '%2', 0)")
                                       .arg(term1Date, term2Date));
    statements << SchoolFixture::paramTable({});
    // Each view selects everything from one table, so rows put into Transcript, GPATerm and
    // GPAGroup are read back under the view names.
    statements << QStringList{
        QStringLiteral("CREATE TABLE ComBPrefix (PrefixID INTEGER PRIMARY KEY, PrefixName TEXT)"),
        QStringLiteral("INSERT INTO ComBPrefix VALUES (1, 'เด็กชาย'), (2, 'เด็กหญิง'), (3, 'นาย'), "
                       "(4, 'นางสาว')"),
        QStringLiteral("CREATE TABLE ComMPerson (PersonID INTEGER PRIMARY KEY, PersonCode TEXT, "
                       "BirthDate TEXT, PrefixID INTEGER, FirstName TEXT, LastName TEXT)"),
        QStringLiteral(
            "CREATE TABLE RegBCurriculum (CurriculumID INTEGER PRIMARY KEY, CurriculumName TEXT)"),
        QStringLiteral("CREATE TABLE RegBClass (ClassID INTEGER PRIMARY KEY, ClassName TEXT, "
                       "CurriculumID INTEGER)"),
        QStringLiteral("CREATE TABLE RegTClassRoom (PersonID INTEGER, ClassID INTEGER, "
                       "AcademicYear INTEGER)"),
        QStringLiteral("CREATE TABLE Transcript (PersonID INTEGER, CurriculumID INTEGER, "
                       "AcademicYear INTEGER, TermID INTEGER, TermName TEXT, "
                       "SubjectTypeID INTEGER, SubjectGroupID INTEGER, ReportSubjectCode TEXT, "
                       "SubjectName TEXT, CreditsHours REAL, GradeName TEXT)"),
        QStringLiteral("CREATE VIEW VRegPP1 AS SELECT * FROM Transcript"),
        QStringLiteral("CREATE TABLE GPATerm (PersonID INTEGER, AcademicYear INTEGER, "
                       "TermID INTEGER, CreditAll REAL, GPA REAL)"),
        QStringLiteral("CREATE VIEW VRegGPATerm AS SELECT * FROM GPATerm"),
        QStringLiteral("CREATE TABLE GPAGroup (CurriculumID INTEGER, PersonID INTEGER, "
                       "ThaiGPA REAL, MathGPA REAL, ScienceGPA REAL, SocialGPA REAL, "
                       "HealthGPA REAL, ArtGPA REAL, JobGPA REAL, EngGPA REAL, GPA REAL)"),
        QStringLiteral("CREATE VIEW VRegGPASubjectGroup AS SELECT * FROM GPAGroup"),
    };
    return statements;
}

} // namespace

ResultsFixture::ResultsFixture(const QString &term1Date, const QString &term2Date)
    : m_files(schema(term1Date, term2Date))
    , m_connectionName(QStringLiteral("results-fixture-%1").arg(quintptr(this)))
{
    m_files.writeSqliteConfig();
    if (!m_files.isValid()) {
        m_error = m_files.error();
        return;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_files.databasePath());
    // A statement waits up to 5000 ms on another connection's lock instead of failing at once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // A failed open leaves m_error set; later inserts fail too but never overwrite it.
    if (!m_db.open())
        m_error = m_db.lastError().text();
}

ResultsFixture::~ResultsFixture()
{
    // The handle is closed and dropped before removeDatabase, which otherwise warns that the
    // connection is still in use.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Values bind by position, so they must match the ? placeholders one for one; any failure returns
// an invalid QVariant, whose toInt() is 0.
QVariant ResultsFixture::insert(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(m_db);
    if (!query.prepare(statement)) {
        // The first error sticks: a later failure never replaces it.
        if (m_error.isEmpty())
            m_error = statement + QStringLiteral(": ") + query.lastError().text();
        return {};
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        if (m_error.isEmpty())
            m_error = statement + QStringLiteral(": ") + query.lastError().text();
        return {};
    }
    // For SQLite this is the new rowid, which for an INTEGER PRIMARY KEY column is the id itself.
    return query.lastInsertId();
}

bool ResultsFixture::exec(const QString &statement, const QVariantList &values)
{
    // Clears the error so insert records this statement's own failure, then puts an earlier error
    // back; e.g. with earlier error E and this statement failing, it returns false and m_error
    // stays E, while with no earlier error the new one stays.
    const QString before = m_error;
    m_error.clear();
    insert(statement, values);
    const bool ok = m_error.isEmpty();
    if (!before.isEmpty())
        m_error = before;
    return ok;
}

// Returns the first column of the first row, or an invalid QVariant on a failed prepare, a failed
// exec or no rows; none of these is recorded in m_error.
QVariant ResultsFixture::scalar(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(m_db);
    if (!query.prepare(statement))
        return {};
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec() || !query.next())
        return {};
    const QVariant value = query.value(0);
    // Ends the read before the value is returned.
    query.finish();
    return value;
}

void ResultsFixture::setParam(int paramId, int paramIndex, const QVariant &value)
{
    // Delete then insert, so setting the same ParamID and ParamIndex twice leaves one row holding
    // the latest value.
    insert(QStringLiteral("DELETE FROM SysMParam WHERE ParamID = ? AND ParamIndex = ?"),
           {paramId, paramIndex});
    insert(QStringLiteral("INSERT INTO SysMParam VALUES (?, ?, ?)"), {paramId, paramIndex, value});
}

int ResultsFixture::addCurriculum(const QString &name)
{
    // The new CurriculumID, or 0 when the insert failed.
    return insert(QStringLiteral("INSERT INTO RegBCurriculum (CurriculumName) VALUES (?)"), {name})
        .toInt();
}

int ResultsFixture::addClass(const QString &name, int curriculumId)
{
    return insert(QStringLiteral("INSERT INTO RegBClass (ClassName, CurriculumID) VALUES (?, ?)"),
                  {name, curriculumId})
        .toInt();
}

int ResultsFixture::addStudent(const QString &code,
                               Prefix prefix,
                               const QString &firstName,
                               const QString &lastName)
{
    // Every student gets the same birth date; the prefix is stored as its integer value.
    return insert(QStringLiteral("INSERT INTO ComMPerson (PersonCode, BirthDate, PrefixID, "
                                 "FirstName, LastName) VALUES (?, '2012-06-01', ?, ?, ?)"),
                  {code, int(prefix), firstName, lastName})
        .toInt();
}

void ResultsFixture::enrol(int personId, int classId, int academicYear)
{
    insert(QStringLiteral("INSERT INTO RegTClassRoom VALUES (?, ?, ?)"),
           {personId, classId, academicYear});
}

void ResultsFixture::addLine(const TranscriptLine &line)
{
    // VALUES is positional, so this list must follow the column order of the Transcript table
    // above.
    insert(QStringLiteral("INSERT INTO Transcript VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {line.personId, line.curriculumId, line.academicYear, line.termId, line.termName,
            line.subjectTypeId, line.subjectGroupId, line.subjectCode, line.subjectName,
            line.credits, line.grade});
}

void ResultsFixture::addTerm(int personId,
                             int curriculumId,
                             const QVariant &academicYear,
                             const QVariant &termId,
                             const QStringList &subjectCodes)
{
    // Each subject takes the next group id, so codes {"A", "B"} become groups 1 and 2, their names
    // being the fixed prefix before "A" and "B"; year and term are QVariant so that a null can be
    // passed.
    int group = 0;
    for (const QString &code : subjectCodes) {
        TranscriptLine line;
        line.personId = personId;
        line.curriculumId = curriculumId;
        line.academicYear = academicYear;
        line.termId = termId;
        // A null term gives an empty name.
        line.termName = termName(termId);
        line.subjectCode = code;
        line.subjectGroupId = ++group;
        line.subjectName = QStringLiteral("วิชา") + code;
        addLine(line);
    }
}

void ResultsFixture::setTermTotals(
    int personId, int academicYear, int termId, const QVariant &creditAll, const QVariant &gpa)
{
    insert(QStringLiteral("INSERT INTO GPATerm VALUES (?, ?, ?, ?, ?)"),
           {personId, academicYear, termId, creditAll, gpa});
}

void ResultsFixture::setGroupGrades(int curriculumId, int personId, const QVariantList &grades)
{
    QVariantList values{curriculumId, personId};
    // Exactly nine grades follow the two ids: grades.value(i) past the end gives an invalid
    // QVariant, and grades beyond the ninth are dropped.
    for (int i = 0; i < 9; ++i)
        values << grades.value(i);
    insert(QStringLiteral("INSERT INTO GPAGroup VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
}

QString ResultsFixture::termName(const QVariant &termId)
{
    // E.g. termId 2 gives the fixed prefix followed by " 2"; a null termId gives an empty string.
    if (termId.isNull())
        return QString();
    return QStringLiteral("ภาคเรียนที่ %1").arg(termId.toString());
}
