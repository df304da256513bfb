#include "results/termpager.h"

#include "data/dbquery.h"

#include <array>

namespace {

QString termCaption(int termId)
{
    switch (termId) {
    case 1:
        return QStringLiteral("ภาคเรียนที่ 1");
    case 2:
        return QStringLiteral("ภาคเรียนที่ 2");
    default:
        return {};
    }
}

// A missing column leaves its grid column empty.
QString cellText(const QVariantList &row, int column)
{
    return column < 0 ? QString() : DbQuery::valueText(row.at(column));
}

} // namespace

TermPager::TermPager(DbConnection *connection)
    : m_terms(new DbQuery(connection, &Statements::termList))
    , m_transcript(new DbQuery(connection, &Statements::transcript))
    , m_totals(new DbQuery(connection, &Statements::termTotals))
{}

TermPager::~TermPager()
{
    delete m_terms;
    delete m_transcript;
    delete m_totals;
}

TermPage TermPager::next(int personId, int curriculumId)
{
    if (personId != m_personId) {
        m_personId = -1;
        m_list = loadTerms(curriculumId, personId);
        m_position = 0;
    }
    m_personId = personId;
    TermPage page;
    if (m_position >= m_list.size()) {
        m_personId = -1; // the blank page: the next call starts again
        return page;
    }
    if (readNext(personId, page, 0) && m_position < m_list.size())
        readNext(personId, page, 1);
    return page;
}

void TermPager::rewind(const Mark &mark)
{
    m_personId = mark.personId;
    m_list = mark.list;
    m_position = mark.position;
}

// A term that fails to load stays next in line.
bool TermPager::readNext(int personId, TermPage &page, std::size_t slot)
{
    page.terms[slot] = readTerm(personId, m_list.at(m_position), page.failure);
    if (page.failure)
        return false;
    ++m_position;
    page.termCount = int(slot) + 1;
    return true;
}

QList<TermPager::Term> TermPager::loadTerms(int curriculumId, int personId)
{
    m_terms->open({curriculumId, personId});
    QList<Term> terms;
    for (m_terms->first(); !m_terms->eof(); m_terms->next())
        terms.append({m_terms->field(QStringLiteral("AcademicYear")),
                      m_terms->field(QStringLiteral("TermID"))});
    m_terms->close();
    return terms;
}

TermSlot TermPager::readTerm(int personId, const Term &term, std::exception_ptr &failure)
{
    TermSlot slot;
    try {
        readSubjects(personId, term, slot);
        if (!slot.subjects.isEmpty())
            readTotals(personId, term, slot);
    } catch (...) {
        failure = std::current_exception();
    }
    return slot;
}

void TermPager::readSubjects(int personId, const Term &term, TermSlot &slot)
{
    m_transcript->open({personId, term.academicYear, term.termId});
    const QSqlRecord &columns = m_transcript->columns();
    std::array<int, std::size(Statements::TranscriptColumns)> at{};
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = columns.indexOf(QLatin1String(Statements::TranscriptColumns[i]));
    for (const QVariantList &row : m_transcript->rows())
        slot.subjects.append({cellText(row, at[0]), cellText(row, at[1]), cellText(row, at[2]),
                              cellText(row, at[3])});
    m_transcript->close();
}

void TermPager::readTotals(int personId, const Term &term, TermSlot &slot)
{
    const int year = DbQuery::toInteger(term.academicYear);
    const int termId = DbQuery::toInteger(term.termId);
    slot.caption = QStringLiteral("ปีการศึกษา ") + DbQuery::valueText(term.academicYear) +
                   QStringLiteral("   ") + termCaption(termId);
    m_totals->open({personId, year, termId});
    if (!m_totals->isEmpty()) {
        slot.credits = m_totals->fieldAsString(QStringLiteral("CreditAll"));
        slot.average = m_totals->fieldAsString(QStringLiteral("GPA"));
    }
    m_totals->close();
}
