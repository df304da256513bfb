#include "results/resultssession.h"

#include "data/dbconnection.h"
#include "data/errorguard.h"
#include "data/schooldatabase.h"
#include "results/lookupbatch.h"
#include "results/studentlookup.h"
#include "results/termpager.h"

#include <QLoggingCategory>

#include <utility>

// Off unless QT_LOGGING_RULES turns it on: which code was looked up when, for a technician
// following a problem (and the end-to-end tests).
Q_LOGGING_CATEGORY(lcSession, "rd.session", QtInfoMsg)

namespace {

// A reply always names its failure, also one that carries no text of its own.
QString messageOf(std::exception_ptr error)
{
    const QString message = ErrorGuard::messageOf(std::move(error));
    return message.isEmpty() ? QStringLiteral("ข้อผิดพลาดที่ไม่รู้จัก") : message;
}

} // namespace

ResultsSession::ResultsSession()
    : m_ownDatabase(std::make_unique<SchoolDatabase>())
    , m_database(m_ownDatabase.get())
    , m_lookup(std::make_unique<StudentLookup>(m_database->connection()))
    , m_pager(std::make_unique<TermPager>(m_database->connection()))
    , m_batch(std::make_unique<LookupBatch>(m_database->connection()))
{}

ResultsSession::ResultsSession(SchoolDatabase &database)
    : m_database(&database)
    , m_lookup(std::make_unique<StudentLookup>(m_database->connection()))
    , m_pager(std::make_unique<TermPager>(m_database->connection()))
    , m_batch(std::make_unique<LookupBatch>(m_database->connection()))
{}

ResultsSession::~ResultsSession() = default;

SessionStart ResultsSession::open()
{
    SessionStart start;
    m_pager->reset();
    // One attempt: whoever drives the session decides whether and when to try again.
    m_database->setRecoveryHandler([&start](const QString &failure) {
        start.connectFailure = failure;
        return false;
    });
    try {
        m_database->open();
    } catch (...) {
        start.schoolFailure = messageOf(std::current_exception());
    }
    m_database->setRecoveryHandler({});
    if (!start.isConnected())
        return start;
    start.schoolName = m_database->schoolName();
    start.parameters = SystemParameters::read(*m_database);
    return start;
}

LookupOutcome ResultsSession::enter(const QString &code)
{
    LookupOutcome outcome;
    outcome.code = code;
    qCDebug(lcSession).noquote() << "lookup" << code;
    try {
        lookUp(outcome, code);
    } catch (...) {
        outcome.failure = messageOf(std::current_exception());
    }
    qCDebug(lcSession).noquote() << "answer" << code
                                 << (!outcome.failure.isEmpty() ? "failed"
                                     : outcome.found()          ? "found"
                                                                : "not found");
    return outcome;
}

// One code, one read transaction: the header and the page come from one state of the data. Run
// again on a new connection when the first found it gone, it shows the page the first meant to.
void ResultsSession::lookUp(LookupOutcome &outcome, const QString &code)
{
    const TermPager::Mark mark = m_pager->mark();
    m_database->runLookup(
        [&] {
            m_pager->rewind(mark);
            outcome = LookupOutcome{code, {}, {}, {}};
            if (LookupBatch::suits(*m_database->connection()))
                readBatch(outcome);
            else
                showNextPage(outcome);
        },
        true);
}

// SQL Server: the header and the page in one request.
void ResultsSession::readBatch(LookupOutcome &outcome)
{
    LookupBatch::Result result =
        m_batch->read(m_database->currentYear(), outcome.code, m_pager->mark());
    m_pager->rewind(result.pager);
    outcome.student = std::move(result.summary);
    if (!outcome.student)
        return;
    if (const std::exception_ptr failure = std::exchange(outcome.student->failure, nullptr))
        std::rethrow_exception(failure);
    if (!result.page)
        return;
    outcome.page = std::move(*result.page);
    if (const std::exception_ptr failure = std::exchange(outcome.page.failure, nullptr))
        std::rethrow_exception(failure);
}

// A failure after the header leaves what was read in the outcome, then goes on.
void ResultsSession::showNextPage(LookupOutcome &outcome)
{
    outcome.student = m_lookup->find(m_database->currentYear(), outcome.code);
    if (!outcome.student)
        return;
    if (const std::exception_ptr failure = std::exchange(outcome.student->failure, nullptr))
        std::rethrow_exception(failure);
    outcome.page = m_pager->next(outcome.student->personId, outcome.student->curriculumId);
    if (const std::exception_ptr failure = std::exchange(outcome.page.failure, nullptr))
        std::rethrow_exception(failure);
}

void ResultsSession::forgetStudent()
{
    m_pager->reset();
}

SystemParameters ResultsSession::readParameters()
{
    return SystemParameters::read(*m_database);
}

QString ResultsSession::writeParameters(const SystemParameters &parameters)
{
    // Without a connection there is nowhere to write: the values are dropped.
    if (!m_database->connection()->isConnected())
        return {};
    try {
        parameters.write(m_database->connection());
    } catch (...) {
        return messageOf(std::current_exception());
    }
    return {};
}

int ResultsSession::currentPersonId() const
{
    return m_pager->currentPersonId();
}
