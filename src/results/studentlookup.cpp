/*
 * Looks up a student with the person statement, then reads the averages for the curriculum and
 * person it found. find returns nothing when no row matches, and still returns the summary when
 * the averages fail, holding that exception in failure. summaryOf and setAverages read only the
 * first row, so they work on rows however they were read.
 */
#include "results/studentlookup.h"

StudentLookup::StudentLookup(DbConnection *connection)
    : m_person(connection, &Statements::person)
    , m_averages(connection, &Statements::gpaGroup)
{}

std::optional<StudentSummary> StudentLookup::find(int academicYear, const QString &code)
{
    // A failing person statement throws out of find to the caller; only the averages read below is
    // caught.
    std::optional<StudentSummary> summary = summaryOf(m_person.select({academicYear, code}));
    if (!summary)
        return std::nullopt;
    try {
        readAverages(*summary);
    } catch (...) {
        // The summary keeps its name and detail lines, so the student can still be shown without
        // averages.
        summary->failure = std::current_exception();
    }
    return summary;
}

std::optional<StudentSummary> StudentLookup::summaryOf(const QList<DbRow> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    const DbRow &first = rows.first();
    const auto text = [&](const char *name) { return first.text(QLatin1String(name)); };
    const auto integer = [&](const char *name) { return first.integer(QLatin1String(name)); };
    StudentSummary summary;
    summary.curriculumId = integer("CurriculumID");
    summary.personId = integer("PersonID");
    summary.detailLine = QStringLiteral("หลักสูตร") + text("CurriculumName") +
                         QStringLiteral("  ชั้น") + text("ClassName");
    summary.nameLine = text("PersonCode") + QStringLiteral("   ") + text("FirstName") +
                       QStringLiteral("   ") + text("LastName");
    // All matching rows are counted though only the first one fills the summary.
    summary.matchingRows = int(rows.size());
    return summary;
}

void StudentLookup::setAverages(StudentSummary &summary, const QList<DbRow> &rows)
{
    // With no averages row, hasAverages turns false and the averages keep the values the summary
    // had.
    summary.hasAverages = !rows.isEmpty();
    if (!summary.hasAverages)
        return;
    // Slot i of averages takes the field named by AverageGroups entry i, so both have to stay in
    // the same order.
    for (std::size_t i = 0; i < AverageGroups.size(); ++i)
        summary.averages[i] = rows.first().text(QLatin1String(AverageGroups[i].field));
}

void StudentLookup::readAverages(StudentSummary &summary)
{
    setAverages(summary, m_averages.select({summary.curriculumId, summary.personId}));
}
