#include "results/lookupbatch.h"

#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <vector>

namespace {

// The result sets of the batch, in order.
enum Set : std::size_t {
    Person,
    Averages,
    Terms,
    Transcript1,
    Totals1,
    Transcript2,
    Totals2,
    Sets
};

std::size_t transcriptSet(std::size_t slot)
{
    return slot == 0 ? Transcript1 : Transcript2;
}

// The person statement as the screen has always sent it, its parameters named as in the batch.
QString personStatement()
{
    QString text = Statements::person(SqlDialect::SqlServer);
    text.replace(QLatin1String(":AcademicYear"), QLatin1String("@AcademicYear"));
    text.replace(QLatin1String(":PersonCode"), QLatin1String("@PersonCode"));
    return text;
}

// A term of the page's slot on the same student's next page: the terms come from the pager's
// list, held since the student's first page (the list is not read again while paging).
QString continuedTerm(int position)
{
    return QStringLiteral("SELECT @Year%1, @Term%1, %1 WHERE @PersonID = @PagerPersonID AND "
                          "@Year%1 IS NOT NULL AND @Term%1 IS NOT NULL")
        .arg(position);
}

QString slotStatements(int position)
{
    const QString join = QStringLiteral(
        " INNER JOIN #Terms ON %1.AcademicYear = #Terms.AcademicYear AND %1.TermID = "
        "#Terms.TermID");
    return QStringLiteral("SELECT VRegPP1.* FROM VRegPP1") + join.arg(QLatin1String("VRegPP1")) +
           QStringLiteral("\nWHERE VRegPP1.PersonID = @PersonID AND #Terms.Position = %1\n"
                          "ORDER BY SubjectTypeID,SubjectGroupID, ReportSubjectCode;\n"
                          "SELECT CreditAll,GPA FROM VRegGPATerm")
               .arg(position) +
           join.arg(QLatin1String("VRegGPATerm")) +
           QStringLiteral("\nWHERE VRegGPATerm.PersonID = @PersonID AND #Terms.Position = %1;\n")
               .arg(position);
}

// How the batch declares a value it is given; empty for a kind it does not pass on.
QString declaredType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QStringLiteral("INT");
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QStringLiteral("BIGINT");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("FLOAT");
    case QMetaType::QString:
        return QStringLiteral("NVARCHAR(MAX)");
    default:
        return {};
    }
}

const QVariant NoValue = QVariant(QMetaType::fromType<int>());

DatabaseError::Kind failureKind(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &error) {
        return error.kind();
    } catch (...) {
        return DatabaseError::Kind::Failed;
    }
}

} // namespace

// What came back: the result sets read before the batch ended, and why it ended early.
struct LookupBatch::Reply
{
    std::vector<QList<DbRow>> sets;
    std::exception_ptr failure;

    bool has(std::size_t set) const { return set < sets.size(); }
    const QList<DbRow> &at(std::size_t set) const { return sets.at(set); }
};

LookupBatch::LookupBatch(DbConnection *connection)
    : m_connection(connection)
    , m_lookup(connection)
    , m_pager(connection)
{}

bool LookupBatch::suits(const DbConnection &connection)
{
    return connection.dialect() == SqlDialect::SqlServer;
}

// The student and the averages always; the term list and the first two terms when the student
// is not the pager's; else the two terms the pager holds next. Person and curriculum come from
// the first row of the person statement, kept in #Person so that the row the header shows is
// the row the later statements use.
QString LookupBatch::batchText()
{
    static const QString text =
        QStringLiteral(
            "DECLARE @PersonID INT, @CurriculumID INT;\n"
            "SELECT ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS RowNo, Person.* INTO #Person\n"
            "FROM (%1) AS Person;\n"
            "SELECT * FROM #Person ORDER BY RowNo;\n"
            "SELECT @PersonID = PersonID, @CurriculumID = CurriculumID FROM #Person WHERE "
            "RowNo = 1;\n"
            "SELECT * FROM VRegGPASubjectGroup WHERE CurriculumID = @CurriculumID AND PersonID = "
            "@PersonID;\n"
            "SELECT AcademicYear,TermID,TermName FROM VRegPP1\n"
            "WHERE CurriculumID = @CurriculumID AND PersonID = @PersonID AND @PersonID <> "
            "@PagerPersonID\n"
            "GROUP BY AcademicYear,TermID,TermName ORDER BY AcademicYear,TermID;\n"
            "SELECT AcademicYear, TermID, ROW_NUMBER() OVER (ORDER BY AcademicYear, TermID) AS "
            "Position INTO #Terms FROM VRegPP1\n"
            "WHERE CurriculumID = @CurriculumID AND PersonID = @PersonID AND @PersonID <> "
            "@PagerPersonID\n"
            "GROUP BY AcademicYear,TermID,TermName;\n"
            "INSERT INTO #Terms (AcademicYear, TermID, Position)\n%2\nUNION ALL %3;\n")
            .arg(personStatement(), continuedTerm(1), continuedTerm(2)) +
        slotStatements(1) + slotStatements(2);
    return text;
}

QString LookupBatch::parameterDeclarations(const QVariantList &values)
{
    static const char *const names[] = {"@AcademicYear", "@PersonCode", "@PagerPersonID", "@Year1",
                                        "@Term1",        "@Year2",      "@Term2"};
    QStringList declarations;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const QString type = declaredType(values.value(qsizetype(i)));
        if (type.isEmpty())
            return {};
        declarations << QLatin1String(names[i]) + QLatin1Char(' ') + type;
    }
    return declarations.join(QStringLiteral(", "));
}

LookupBatch::Result
LookupBatch::read(int academicYear, const QString &code, const TermPager::Mark &pager)
{
    if (!suits(*m_connection))
        return readEach(academicYear, code, pager);
    const QVariantList values = parameterValues(academicYear, code, pager);
    const QString declarations = parameterDeclarations(values);
    // A year or term of a kind the batch does not pass on is read one statement at a time.
    if (declarations.isEmpty())
        return readEach(academicYear, code, pager);
    Reply reply = run(values, declarations);
    if (reply.failure && failureKind(reply.failure) == DatabaseError::Kind::Failed)
        return readEach(academicYear, code, pager);
    return resultOf(reply, pager);
}

LookupBatch::Result
LookupBatch::readEach(int academicYear, const QString &code, const TermPager::Mark &pager)
{
    Result result;
    result.pager = pager;
    result.summary = m_lookup.find(academicYear, code);
    if (!result.summary || result.summary->failure)
        return result;
    m_pager.rewind(pager);
    try {
        result.page = m_pager.next(result.summary->personId, result.summary->curriculumId);
    } catch (...) {
        result.page = TermPage{};
        result.page->failure = std::current_exception();
    }
    result.pager = m_pager.mark();
    return result;
}

QVariantList
LookupBatch::parameterValues(int academicYear, const QString &code, const TermPager::Mark &pager)
{
    QVariantList values{academicYear, code, pager.personId};
    for (qsizetype i = 0; i < 2; ++i) {
        const qsizetype position = pager.position + i;
        const bool held = position < pager.list.size();
        values << (held ? pager.list.at(position).academicYear : QVariant())
               << (held ? pager.list.at(position).termId : QVariant());
    }
    for (QVariant &value : values)
        if (!value.isValid())
            value = NoValue;
    return values;
}

// One request: sp_executesql called through ODBC's call syntax, so that the driver sends the
// call as it is instead of preparing the batch and dropping it again at every lookup.
LookupBatch::Reply LookupBatch::run(const QVariantList &values, const QString &declarations)
{
    if (!m_connection->isConnected())
        throw DatabaseError(QStringLiteral("ไม่ได้เชื่อมต่อฐานข้อมูล"),
                            DatabaseError::Kind::ConnectionLost);
    Reply reply;
    QSqlQuery query(m_connection->sqlDatabase());
    query.setForwardOnly(true);
    const CallWatch::Scope watched = m_connection->watchCall();
    if (!query.prepare(QStringLiteral("{call sp_executesql(?, ?, ?, ?, ?, ?, ?, ?, ?)}"))) {
        reply.failure = std::make_exception_ptr(m_connection->statementError(query, false));
        return reply;
    }
    query.addBindValue(batchText());
    query.addBindValue(declarations);
    for (const QVariant &value : values)
        query.addBindValue(value);

    m_connection->startStatement(query);
    bool more = query.exec();
    while (more && reply.sets.size() < Sets) {
        if (query.isSelect() && !readSet(query, reply))
            break;
        more = query.nextResult();
    }
    // Read to the end of the reply: a statement closed before it would cancel the rest, which
    // costs another exchange with the server.
    while (more && !query.lastError().isValid())
        more = query.nextResult();
    const bool timedOut = m_connection->stopStatement();
    if (query.lastError().isValid())
        reply.failure = std::make_exception_ptr(m_connection->statementError(query, timedOut));
    else if (reply.sets.size() < Sets)
        reply.failure = std::make_exception_ptr(DatabaseError(
            QStringLiteral("the batch ended after %1 result sets").arg(reply.sets.size())));
    query.finish();
    return reply;
}

bool LookupBatch::readSet(QSqlQuery &query, Reply &reply)
{
    QList<DbRow> rows = DbRow::fetchAll(query);
    if (query.lastError().isValid())
        return false;
    reply.sets.push_back(std::move(rows));
    return true;
}

LookupBatch::Result LookupBatch::resultOf(Reply &reply, const TermPager::Mark &pager)
{
    Result result;
    result.pager = pager;
    if (!reply.has(Person))
        std::rethrow_exception(reply.failure);
    result.summary = StudentLookup::summaryOf(reply.at(Person));
    if (!result.summary)
        return result;
    try {
        if (!reply.has(Averages))
            std::rethrow_exception(reply.failure);
        StudentLookup::setAverages(*result.summary, reply.at(Averages));
    } catch (...) {
        result.summary->failure = std::current_exception();
        return result;
    }
    readPage(reply, result, pager);
    return result;
}

// As TermPager::next: a student other than the pager's starts at the first page of a list read
// afresh; after the last term comes one blank page.
void LookupBatch::readPage(Reply &reply, Result &result, const TermPager::Mark &before)
{
    TermPage &page = result.page.emplace();
    TermPager::Mark &pager = result.pager;
    const int personId = result.summary->personId;
    if (personId != before.personId) {
        pager.personId = -1;
        try {
            if (!reply.has(Terms))
                std::rethrow_exception(reply.failure);
            pager.list = TermPager::termsOf(reply.at(Terms));
        } catch (...) {
            page.failure = std::current_exception();
            return;
        }
        pager.position = 0;
    }
    pager.personId = personId;
    if (pager.position >= pager.list.size()) {
        pager.personId = -1;
        return;
    }
    if (readSlot(reply, page, pager, 0) && pager.position < pager.list.size())
        readSlot(reply, page, pager, 1);
}

// A term that fails stays next in line, with what was read of it shown.
bool LookupBatch::readSlot(Reply &reply, TermPage &page, TermPager::Mark &pager, std::size_t slot)
{
    const TermPager::Term &term = pager.list.at(pager.position);
    TermSlot &shown = page.terms[slot];
    const std::size_t transcript = transcriptSet(slot);
    try {
        if (!reply.has(transcript))
            std::rethrow_exception(reply.failure);
        shown.subjects = TermPager::subjectsOf(reply.at(transcript));
        if (!shown.subjects.isEmpty()) {
            shown.caption = TermPager::captionOf(term);
            if (!reply.has(transcript + 1))
                std::rethrow_exception(reply.failure);
            TermPager::setTotals(shown, reply.at(transcript + 1));
        }
    } catch (...) {
        page.failure = std::current_exception();
        return false;
    }
    ++pager.position;
    page.termCount = int(slot) + 1;
    return true;
}
