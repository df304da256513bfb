#include "results/studentlookup.h"

#include "data/apperror.h"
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
    std::optional<StudentSummary> summary = summaryOf(m_person->columns(), m_person->rows());
    m_person->close();
    if (!summary)
        return std::nullopt;
    try {
        readAverages(*summary);
    } catch (...) {
        summary->failure = std::current_exception();
    }
    return summary;
}

QVariant
StudentLookup::field(const QSqlRecord &columns, const QVariantList &row, const QString &name)
{
    const int column = columns.indexOf(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return row.at(column);
}

std::optional<StudentSummary> StudentLookup::summaryOf(const QSqlRecord &columns,
                                                       const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &first = rows.first();
    const auto text = [&](const char *name) {
        return DbQuery::valueText(field(columns, first, QLatin1String(name)));
    };
    const auto integer = [&](const char *name) {
        return DbQuery::toInteger(field(columns, first, QLatin1String(name)));
    };
    StudentSummary summary;
    summary.curriculumId = integer("CurriculumID");
    summary.personId = integer("PersonID");
    summary.detailLine = QStringLiteral("หลักสูตร") + text("CurriculumName") +
                         QStringLiteral("  ชั้น") + text("ClassName");
    summary.nameLine = text("PersonCode") + QStringLiteral("   ") + text("FirstName") +
                       QStringLiteral("   ") + text("LastName");
    summary.matchingRows = int(rows.size());
    return summary;
}

void StudentLookup::setAverages(StudentSummary &summary,
                                const QSqlRecord &columns,
                                const QList<QVariantList> &rows)
{
    summary.hasAverages = !rows.isEmpty();
    if (!summary.hasAverages)
        return;
    for (std::size_t i = 0; i < AverageGroups.size(); ++i)
        summary.averages[i] =
            DbQuery::valueText(field(columns, rows.first(), QLatin1String(AverageGroups[i].field)));
}

void StudentLookup::readAverages(StudentSummary &summary)
{
    m_averages->open({summary.curriculumId, summary.personId});
    setAverages(summary, m_averages->columns(), m_averages->rows());
    m_averages->close();
}
