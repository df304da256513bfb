#include "results/termpager.h"

#include "data/dbquery.h"
#include "results/studentlookup.h"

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
    const QList<Term> terms = termsOf(m_terms->columns(), m_terms->rows());
    m_terms->close();
    return terms;
}

QList<TermPager::Term> TermPager::termsOf(const QSqlRecord &columns,
                                          const QList<QVariantList> &rows)
{
    QList<Term> terms;
    for (const QVariantList &row : rows)
        terms.append({StudentLookup::field(columns, row, QStringLiteral("AcademicYear")),
                      StudentLookup::field(columns, row, QStringLiteral("TermID"))});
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
    slot.subjects = subjectsOf(m_transcript->columns(), m_transcript->rows());
    m_transcript->close();
}

QList<SubjectRow> TermPager::subjectsOf(const QSqlRecord &columns, const QList<QVariantList> &rows)
{
    std::array<int, std::size(Statements::TranscriptColumns)> at{};
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = columns.indexOf(QLatin1String(Statements::TranscriptColumns[i]));
    QList<SubjectRow> subjects;
    for (const QVariantList &row : rows)
        subjects.append({cellText(row, at[0]), cellText(row, at[1]), cellText(row, at[2]),
                         cellText(row, at[3])});
    return subjects;
}

QString TermPager::captionOf(const Term &term)
{
    // The totals are read by the year as a number: a year that is none leaves no caption.
    [[maybe_unused]] const int year = DbQuery::toInteger(term.academicYear);
    return QStringLiteral("ปีการศึกษา ") + DbQuery::valueText(term.academicYear) +
           QStringLiteral("   ") + termCaption(DbQuery::toInteger(term.termId));
}

void TermPager::readTotals(int personId, const Term &term, TermSlot &slot)
{
    slot.caption = captionOf(term);
    m_totals->open(
        {personId, DbQuery::toInteger(term.academicYear), DbQuery::toInteger(term.termId)});
    setTotals(slot, m_totals->columns(), m_totals->rows());
    m_totals->close();
}

void TermPager::setTotals(TermSlot &slot,
                          const QSqlRecord &columns,
                          const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    slot.credits = DbQuery::valueText(
        StudentLookup::field(columns, rows.first(), QStringLiteral("CreditAll")));
    slot.average =
        DbQuery::valueText(StudentLookup::field(columns, rows.first(), QStringLiteral("GPA")));
}
