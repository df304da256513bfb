/*
 * Runs the SQL of one student lookup directly on a QSQLITE connection with the same statement
 * texts the program uses for SQLite. The constructor prepares six forward-only queries once; each
 * step binds its values, executes, reads every value of every row and calls finish so the
 * statement can run again. person fills Found with the person and curriculum ids, termList adds up
 * to two year and term pairs, and transcript and termTotals read them by index, so the steps must
 * run in that order. The connection given must stay open while the object is used.
 */
#include "lookupstatements.h"

#include "data/statements.h"

#include <QSqlError>
#include <QSqlRecord>

#include <stdexcept>

namespace {

// Both transcript kinds get the same text but separate prepared queries, one per term; TermTotals
// and the KindCount end marker fall to the final return.
QString textOf(LookupStatements::Kind kind)
{
    const SqlDialect dialect = SqlDialect::Sqlite;
    switch (kind) {
    case LookupStatements::Person:
        return Statements::person(dialect);
    case LookupStatements::GradeGroups:
        return Statements::gpaGroup(dialect);
    case LookupStatements::TermList:
        return Statements::termList(dialect);
    case LookupStatements::Transcript1:
    case LookupStatements::Transcript2:
        return Statements::transcript(dialect);
    case LookupStatements::TermTotals:
    case LookupStatements::KindCount:
        break;
    }
    return Statements::termTotals(dialect);
}

// Every failure throws with the driver's error text and never returns.
[[noreturn]] void fail(const QSqlQuery &query)
{
    throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace

// m_queries is declared before m_termTotals, so the array exists when the reference binds to its
// TermTotals element.
LookupStatements::LookupStatements(const QSqlDatabase &db, int academicYear)
    : m_academicYear(academicYear)
    , m_queries{QSqlQuery(db), QSqlQuery(db), QSqlQuery(db),
                QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)}
    , m_termTotals(m_queries[TermTotals])
{
    // Forward-only is set before prepare; a failed prepare throws, so a constructed object holds
    // six prepared queries.
    for (int kind = 0; kind < KindCount; ++kind) {
        QSqlQuery &query = m_queries[std::size_t(kind)];
        query.setForwardOnly(true);
        if (!query.prepare(textOf(Kind(kind))))
            fail(query);
    }
}

QString LookupStatements::statementName(Kind kind)
{
    switch (kind) {
    case Person:
        return QStringLiteral("person");
    case GradeGroups:
        return QStringLiteral("grade groups");
    case TermList:
        return QStringLiteral("term list");
    case Transcript1:
        return QStringLiteral("transcript 1");
    case Transcript2:
        return QStringLiteral("transcript 2");
    case TermTotals:
    case KindCount:
        break;
    }
    // TermTotals and the end marker share this return, so every kind has a name.
    return QStringLiteral("term totals");
}

// Every value is fetched and dropped so the time includes the conversion of each column; finish
// releases the result so the next exec of the same query starts clean.
int LookupStatements::run(QSqlQuery &query)
{
    if (!query.exec())
        fail(query);
    const int columns = query.record().count();
    int rows = 0;
    while (query.next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = query.value(c);
            Q_UNUSED(value);
        }
        ++rows;
    }
    query.finish();
    return rows;
}

int LookupStatements::person(const QString &code, Found &found)
{
    QSqlQuery &query = m_queries[Person];
    // Year first, code second, in the order of the statement's placeholders.
    query.bindValue(0, m_academicYear);
    query.bindValue(1, code);
    if (!query.exec())
        fail(query);
    const QSqlRecord record = query.record();
    const int columns = record.count();
    // Columns are found by name in the result; a name that is not there gives -1, which never
    // matches, and leaves that id invalid.
    const int personColumn = record.indexOf(QStringLiteral("PersonID"));
    const int curriculumColumn = record.indexOf(QStringLiteral("CurriculumID"));
    int rows = 0;
    while (query.next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = query.value(c);
            // Only the first row's ids are kept; further rows are read and counted.
            if (rows == 0 && c == personColumn)
                found.personId = value;
            if (rows == 0 && c == curriculumColumn)
                found.curriculumId = value;
        }
        ++rows;
    }
    query.finish();
    return rows;
}

int LookupStatements::gradeGroups(const Found &found)
{
    QSqlQuery &query = m_queries[GradeGroups];
    // Curriculum before person, the order of the statement's placeholders.
    query.bindValue(0, found.curriculumId);
    query.bindValue(1, found.personId);
    return run(query);
}

int LookupStatements::termList(Found &found)
{
    QSqlQuery &query = m_queries[TermList];
    query.bindValue(0, found.curriculumId);
    query.bindValue(1, found.personId);
    if (!query.exec())
        fail(query);
    const int columns = query.record().count();
    int rows = 0;
    // Starts again from no terms; year and term come from columns 0 and 1 of the first two rows
    // only. For a student with 5 terms, terms ends at 2 and the count returned is 5.
    found.terms = 0;
    while (query.next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = query.value(c);
            Q_UNUSED(value);
        }
        if (found.terms < 2) {
            found.year[found.terms] = query.value(0);
            found.term[found.terms] = query.value(1);
            ++found.terms;
        }
        ++rows;
    }
    query.finish();
    return rows;
}

int LookupStatements::transcript(const Found &found, int index)
{
    // Index 0 uses Transcript1 and any other index Transcript2; the index must be below
    // found.terms, which is at most 2.
    QSqlQuery &query = m_queries[index == 0 ? Transcript1 : Transcript2];
    query.bindValue(0, found.personId);
    query.bindValue(1, found.year[index]);
    query.bindValue(2, found.term[index]);
    return run(query);
}

int LookupStatements::termTotals(const Found &found, int index)
{
    // The reference is the TermTotals element of m_queries, bound with person, year and term of
    // the given slot.
    m_termTotals.bindValue(0, found.personId);
    m_termTotals.bindValue(1, found.year[index]);
    m_termTotals.bindValue(2, found.term[index]);
    return run(m_termTotals);
}

int LookupStatements::lookup(const QString &code)
{
    Found found;
    // Nobody with the code stops here with 0, so no further statement runs.
    int rows = person(code, found);
    if (rows == 0)
        return 0;
    rows += gradeGroups(found);
    rows += termList(found);
    // A student with one term runs one transcript and one totals query; with two or more, both
    // slots.
    for (int index = 0; index < found.terms; ++index) {
        rows += transcript(found, index);
        rows += termTotals(found, index);
    }
    return rows;
}
