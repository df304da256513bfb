#pragma once

#include "data/dbquery.h"
#include "results/resultvalues.h"

#include <QList>
#include <QVariant>

class DbConnection;

// The terms of the current student's curriculum, two to a page. The first page of a student
// comes when another student was shown before; the same student again gets the next page; after
// the last term comes one blank page, and then the first page again.
class TermPager
{
public:
    // A term as the list names it; the year stays as the database gave it.
    struct Term
    {
        QVariant academicYear;
        QVariant termId;
    };

    explicit TermPager(DbConnection *connection);
    TermPager(const TermPager &) = delete;
    TermPager &operator=(const TermPager &) = delete;

    // Throws DatabaseError when the list cannot be loaded; it is loaded afresh at the next call.
    // A term that cannot be read ends the page with its failure.
    TermPage next(int personId, int curriculumId);
    // Forgets the student: the next call starts at the first page.
    void reset() { m_personId = -1; }
    // Where the paging stands; a lookup run again goes back there first, so that it shows the
    // page the first run meant to show.
    struct Mark
    {
        int personId = -1;
        QList<Term> list;
        qsizetype position = 0;
    };
    Mark mark() const { return {m_personId, m_list, m_position}; }
    void rewind(const Mark &mark);
    // Whose list is open; -1 for none.
    int currentPersonId() const { return m_personId; }

    // The building blocks, also for showing every term at once.
    QList<Term> loadTerms(int curriculumId, int personId);
    // A failure leaves what was read before it in the slot.
    TermSlot readTerm(int personId, const Term &term, std::exception_ptr &failure);

    // The values from the rows of the statements, however they were read.
    static QList<Term> termsOf(const QList<DbRow> &rows);
    static QList<SubjectRow> subjectsOf(const QList<DbRow> &rows);
    // "ปีการศึกษา 2569   ภาคเรียนที่ 1"; throws AppError when the year or term is no whole number.
    static QString captionOf(const Term &term);
    static void setTotals(TermSlot &slot, const QList<DbRow> &rows);

private:
    bool readNext(int personId, TermPage &page, std::size_t slot);
    void readSubjects(int personId, const Term &term, TermSlot &slot);
    void readTotals(int personId, const Term &term, TermSlot &slot);

    DbQuery m_terms;
    DbQuery m_transcript;
    DbQuery m_totals;
    QList<Term> m_list;
    qsizetype m_position = 0;
    int m_personId = -1;
};
