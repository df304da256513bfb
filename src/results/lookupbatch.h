#pragma once

#include "results/resultvalues.h"
#include "results/studentlookup.h"
#include "results/termpager.h"

#include <optional>

class DbConnection;
class QSqlQuery;

// What one Enter reads on SQL Server, in one request: the student, the averages, the term list
// when the student is new to the pager, and the two terms of the page go to the server as one
// batch of statements (sp_executesql, every value a parameter) whose result sets are read in
// order. The values equal those of StudentLookup::find followed by TermPager::next on the same
// paging. A batch the database rejects is read again one statement at a time, so that what is
// shown before the failing statement, and the failure, are as then. A batch cut short by the
// time-out or a lost connection keeps only the result sets the driver saw end, which can be
// less than one statement at a time showed before its failure, never part of a statement's rows.
class LookupBatch
{
public:
    struct Result
    {
        // Empty when nobody has the code in the year: the page and the paging stay as they were.
        std::optional<StudentSummary> summary;
        // Empty when no page was read: nobody was found, or the averages failed (the summary
        // carries that failure). A page whose term list or terms failed carries the failure.
        std::optional<TermPage> page;
        // Where the paging stands after this Enter.
        TermPager::Mark pager;
    };

    explicit LookupBatch(DbConnection *connection);
    LookupBatch(const LookupBatch &) = delete;
    LookupBatch &operator=(const LookupBatch &) = delete;

    // Whether the connection's engine takes a batch in one request (SQL Server).
    static bool suits(const DbConnection &connection);

    // Throws DatabaseError when the student cannot be read at all (as StudentLookup::find does);
    // every later failure is in the summary or the page. On engines other than SQL Server it is
    // readEach. It opens no transaction: one batch is one request.
    Result read(int academicYear, const QString &code, const TermPager::Mark &pager);

    // The same values, one statement at a time, as every engine runs them (a caller that wants
    // them from one state of the data runs this in a ReadTransaction).
    Result readEach(int academicYear, const QString &code, const TermPager::Mark &pager);

    // The batch as the server receives it.
    static QString batchText();

private:
    struct Reply;

    static QString parameterDeclarations(const QVariantList &values);
    static QVariantList
    parameterValues(int academicYear, const QString &code, const TermPager::Mark &pager);
    Reply run(const QVariantList &values, const QString &declarations);
    static bool readSet(QSqlQuery &query, Reply &reply);
    static Result resultOf(Reply &reply, const TermPager::Mark &pager);
    static void readPage(Reply &reply, Result &result, const TermPager::Mark &before);
    static bool readSlot(Reply &reply, TermPage &page, TermPager::Mark &pager, std::size_t slot);

    DbConnection *m_connection;
    StudentLookup m_lookup;
    TermPager m_pager;
};
