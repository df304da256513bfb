#include "results/studentlookup.h"

#include "data/dbquery.h"

StudentLookup::StudentLookup(DbConnection *connection)
    : m_person(new DbQuery(connection, &Statements::person))
    , m_averages(new DbQuery(connection, &Statements::gpaGroup))
{}

StudentLookup::~StudentLookup()
{
    delete m_person;
    delete m_averages;
}

std::optional<StudentSummary> StudentLookup::find(int academicYear, const QString &code)
{
    m_person->open({academicYear, code});
    if (m_person->isEmpty()) {
        m_person->close();
        return std::nullopt;
    }
    const auto text = [this](const char *field) {
        return m_person->fieldAsString(QLatin1String(field));
    };
    StudentSummary summary;
    summary.curriculumId = m_person->fieldAsInteger(QStringLiteral("CurriculumID"));
    summary.personId = m_person->fieldAsInteger(QStringLiteral("PersonID"));
    summary.detailLine = QStringLiteral("หลักสูตร") + text("CurriculumName") +
                         QStringLiteral("  ชั้น") + text("ClassName");
    summary.nameLine = text("PersonCode") + QStringLiteral("   ") + text("FirstName") +
                       QStringLiteral("   ") + text("LastName");
    summary.matchingRows = m_person->recordCount();
    m_person->close();
    try {
        readAverages(summary);
    } catch (...) {
        summary.failure = std::current_exception();
    }
    return summary;
}

void StudentLookup::readAverages(StudentSummary &summary)
{
    m_averages->open({summary.curriculumId, summary.personId});
    summary.hasAverages = !m_averages->isEmpty();
    if (summary.hasAverages)
        for (std::size_t i = 0; i < AverageGroups.size(); ++i)
            summary.averages[i] = m_averages->fieldAsString(QLatin1String(AverageGroups[i].field));
    m_averages->close();
}
