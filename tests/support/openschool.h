#pragma once

#include "schoolfixture.h"

#include "results/resultssession.h"

#include <memory>

class SessionWorker;

// What the screens' tests start from: a one-school SQLite database made the working directory,
// Config.ini pointing at it, and a session opened on it.
class OpenSchool
{
public:
    OpenSchool();
    ~OpenSchool();
    OpenSchool(const OpenSchool &) = delete;
    OpenSchool &operator=(const OpenSchool &) = delete;

    bool isValid() const { return m_fixture.isValid() && m_start.isConnected(); }
    QString error() const;
    // Only when isValid().
    SessionWorker &session() const { return *m_session; }
    const SessionStart &start() const { return m_start; }
    QString schoolName() const { return m_start.schoolName; }

    // Opens the session and waits for the answer.
    static SessionStart open(SessionWorker &session);
    // Waits until every request made of the session is answered, in an event loop of its own
    // (QTest::qWaitFor would also delete windows that closed in a loop further out).
    static bool waitUntilIdle(SessionWorker &session);

private:
    SchoolFixture m_fixture;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SessionWorker> m_session;
    SessionStart m_start;
};
