/*
 * Pages through a student's terms two at a time. next() loads the term list when the student
 * changes, then reads up to two terms from m_position through readNext; readTerm reads a term's
 * subjects and, when there are any, its caption and totals. An m_personId of -1 means no open
 * list, so the next call loads it again. mark and rewind save and restore the student, list and
 * position together.
 */
#include "results/termpager.h"

#include <array>

namespace {

QString termCaption(int termId)
{
    // Term ids other than 1 and 2 give an empty term caption.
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
QString cellText(const DbRow &row, int column)
{
    // A negative column comes from indexOf on a column name the result does not have.
    return column < 0 ? QString() : DbRow::textOf(row.at(column));
}

} // namespace

TermPager::TermPager(DbConnection *connection)
    : m_terms(connection, &Statements::termList)
    , m_transcript(connection, &Statements::transcript)
    , m_totals(connection, &Statements::termTotals)
{}

TermPage TermPager::next(int personId, int curriculumId)
{
    if (personId != m_personId) {
        // Cleared before loading, so if loadTerms throws no student is kept, and the next call
        // loads the list again instead of paging an old one.
        m_personId = -1;
        m_list = loadTerms(curriculumId, personId);
        m_position = 0;
    }
    m_personId = personId;
    TermPage page;
    // With 3 terms: the first call reads terms 0 and 1, the second reads term 2 alone (termCount
    // 1), the third returns the blank page and clears the student, and the fourth starts again at
    // term 0.
    if (m_position >= m_list.size()) {
        m_personId = -1; // the blank page: the next call starts again
        return page;
    }
    // The second slot is read only when the first one succeeded and a term is left.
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
    // The position does not move, so the next call tries the same term again.
    if (page.failure)
        return false;
    ++m_position;
    // termCount is the number of slots filled: 1 after slot 0, 2 after slot 1.
    page.termCount = int(slot) + 1;
    return true;
}

QList<TermPager::Term> TermPager::loadTerms(int curriculumId, int personId)
{
    return termsOf(m_terms.select({curriculumId, personId}));
}

QList<TermPager::Term> TermPager::termsOf(const QList<DbRow> &rows)
{
    QList<Term> terms;
    for (const DbRow &row : rows)
        terms.append(
            {row.value(QStringLiteral("AcademicYear")), row.value(QStringLiteral("TermID"))});
    return terms;
}

TermSlot TermPager::readTerm(int personId, const Term &term, std::exception_ptr &failure)
{
    TermSlot slot;
    try {
        readSubjects(personId, term, slot);
        // A term without subjects gets no caption and no totals.
        if (!slot.subjects.isEmpty())
            readTotals(personId, term, slot);
    } catch (...) {
        failure = std::current_exception();
    }
    return slot;
}

void TermPager::readSubjects(int personId, const Term &term, TermSlot &slot)
{
    slot.subjects = subjectsOf(m_transcript.select({personId, term.academicYear, term.termId}));
}

QList<SubjectRow> TermPager::subjectsOf(const QList<DbRow> &rows)
{
    if (rows.isEmpty())
        return {};
    const QSqlRecord &columns = rows.first().columns();
    // Column positions are looked up once from the first row's record and used for every row.
    std::array<int, std::size(Statements::TranscriptColumns)> at{};
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = columns.indexOf(QLatin1String(Statements::TranscriptColumns[i]));
    QList<SubjectRow> subjects;
    for (const DbRow &row : rows)
        subjects.append({cellText(row, at[0]), cellText(row, at[1]), cellText(row, at[2]),
                         cellText(row, at[3])});
    return subjects;
}

QString TermPager::captionOf(const Term &term)
{
    // The totals are read by the year as a number: a year that is none leaves no caption.
    [[maybe_unused]] const int year = DbRow::integerOf(term.academicYear);
    return QStringLiteral("ปีการศึกษา ") + DbRow::textOf(term.academicYear) + QStringLiteral("   ") +
           termCaption(DbRow::integerOf(term.termId));
}

void TermPager::readTotals(int personId, const Term &term, TermSlot &slot)
{
    slot.caption = captionOf(term);
    // The totals statement gets the year and term as numbers, while the transcript statement gets
    // them as the list gave them.
    setTotals(slot, m_totals.select({personId, DbRow::integerOf(term.academicYear),
                                     DbRow::integerOf(term.termId)}));
}

void TermPager::setTotals(TermSlot &slot, const QList<DbRow> &rows)
{
    // Without a totals row the slot keeps its credits and average as they were.
    if (rows.isEmpty())
        return;
    slot.credits = rows.first().text(QStringLiteral("CreditAll"));
    slot.average = rows.first().text(QStringLiteral("GPA"));
}
